/*
 * Turns a drawing function into an icon engine for QIcon. Painting goes through pixmap(), which
 * takes the shorter side of the requested size, fetches that square from the store of drawings and
 * lets the style alter it for modes other than normal. The on/off state makes no difference.
 */
#include "platform/ui/DrawnIconEngine.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <utility>

DrawnIconEngine::DrawnIconEngine(Draw draw) : draw_(std::move(draw)) {}

// The reference stays valid while the engine lives: entries are never removed, and a std::map does
// not move them when others are added.
const QImage& DrawnIconEngine::Drawing(int side) {
  auto found = drawn_.find(side);
  if (found == drawn_.end()) found = drawn_.emplace(side, draw_(side)).first;
  return found->second;
}

QSize DrawnIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
  const int side = std::min(size.width(), size.height());
  return side > 0 ? QSize(side, side) : QSize();
}

QPixmap DrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
  const int side = std::min(size.width(), size.height());
  if (side <= 0) return QPixmap();
  QPixmap picture = QPixmap::fromImage(Drawing(side));
  // The style is reachable only with a QApplication; under any other application object the plain
  // drawing is returned.
  if (mode == QIcon::Normal || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return picture;
  // Greyed out for a disabled item, as the style shows any other icon.
  QStyleOption option;
  option.palette = QApplication::palette();
  return QApplication::style()->generatedIconPixmap(mode, picture, &option);
}

void DrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state) {
  const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // Asks for device pixels, to stay sharp: a 40 x 20 rectangle at scale 1.5 gives 60 x 30, a
  // drawing of 30, shown 20 x 20 in the middle.
  const QSize pixels = (QSizeF(rect.size()) * scale).toSize();
  const QPixmap picture = pixmap(pixels, mode, state);
  if (picture.isNull()) return;
  // Square and centred in the rectangle it is given.
  QRect target(QPoint(), picture.size() / scale);
  target.moveCenter(rect.center());
  painter->drawPixmap(target, picture);
}

QIconEngine* DrawnIconEngine::clone() const { return new DrawnIconEngine(*this); }

QList<QSize> DrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  return {QSize(16, 16), QSize(32, 32), QSize(48, 48)};
}

QString DrawnIconEngine::key() const { return QStringLiteral("DrawnIconEngine"); }
