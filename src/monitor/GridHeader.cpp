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
  const int edge = scale_.Pixels(1);
  painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), edge), face.lighter(130));
  painter->fillRect(QRect(rect.left(), rect.top(), edge, rect.height()), face.lighter(130));
  painter->fillRect(QRect(rect.left(), rect.bottom() - edge + 1, rect.width(), edge),
                    face.darker(160));
  painter->fillRect(QRect(rect.right() - edge + 1, rect.top(), edge, rect.height()),
                    face.darker(160));

  painter->setClipRect(rect.adjusted(edge, edge, -edge, -edge));
  painter->setFont(scale_.Font(ToQFont(title.Font)));
  painter->setPen(ToQColor(title.Font.Color, pal));
  const int inset = scale_.Pixels(kTextInset);
  painter->drawText(
      rect.adjusted(inset, 0, -inset, 0),
      static_cast<int>(ToQtAlignment(title.Alignment) | Qt::AlignVCenter) | Qt::TextSingleLine,
      title.Caption);
  painter->restore();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
  const GridColumnsModel* columns = Columns();
  if (!columns || logicalIndex < 0 || logicalIndex >= columns->columnCount())
    return QHeaderView::sectionSizeFromContents(logicalIndex);
  const TColumnTitle& title = columns->Column(logicalIndex).Title;
  // Measured at full HD and then scaled, so the heading is exactly as much taller as the rows.
  const QFontMetrics metrics(ToQFont(title.Font));
  return {scale_.Pixels(metrics.horizontalAdvance(title.Caption) + 2 * kTextInset),
          scale_.Pixels(metrics.height() + kVerticalPadding)};
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void GridHeader::wheelEvent(QWheelEvent* event) { event->accept(); }
