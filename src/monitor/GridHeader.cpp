#include "monitor/GridHeader.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "monitor/GridColumnsModel.h"
#include "monitor/GridStyle.h"

namespace {
// Text stands this far from the heading cell's left and right edges, as in the data cells.
constexpr int kTextInset = 2;
// Room above and below the heading text.
constexpr int kVerticalPadding = 4;
}  // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsMovable(true);
  setFirstSectionMovable(true);  // every column may be dragged elsewhere, the first one too
  setSectionResizeMode(QHeaderView::Interactive);
  setHighlightSections(false);
  setSectionsClickable(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

const GridColumnsModel* GridHeader::Columns() const {
  return qobject_cast<const GridColumnsModel*>(model());
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const GridColumnsModel* columns = Columns();
  if (!columns || logicalIndex < 0 || logicalIndex >= columns->columnCount()) return;
  const TColumnTitle& title = columns->Column(logicalIndex).Title;
  const QPalette pal = QGuiApplication::palette();
  const QColor face = ToQColor(title.Color, pal);

  painter->save();
  painter->fillRect(rect, face);
  // A light top-left and dark bottom-right edge keep the headings apart like raised buttons.
  painter->setPen(face.lighter(130));
  painter->drawLine(rect.topLeft(), rect.topRight());
  painter->drawLine(rect.topLeft(), rect.bottomLeft());
  painter->setPen(face.darker(160));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->drawLine(rect.topRight(), rect.bottomRight());

  painter->setClipRect(rect.adjusted(1, 1, -1, -1));
  painter->setFont(ToQFont(title.Font));
  painter->setPen(ToQColor(title.Font.Color, pal));
  painter->drawText(
      rect.adjusted(kTextInset, 0, -kTextInset, 0),
      static_cast<int>(ToQtAlignment(title.Alignment) | Qt::AlignVCenter) | Qt::TextSingleLine,
      title.Caption);
  painter->restore();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
  const GridColumnsModel* columns = Columns();
  if (!columns || logicalIndex < 0 || logicalIndex >= columns->columnCount())
    return QHeaderView::sectionSizeFromContents(logicalIndex);
  const TColumnTitle& title = columns->Column(logicalIndex).Title;
  const QFontMetrics metrics(ToQFont(title.Font));
  return {metrics.horizontalAdvance(title.Caption) + 2 * kTextInset,
          metrics.height() + kVerticalPadding};
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void GridHeader::wheelEvent(QWheelEvent* event) { event->accept(); }
