/*
 * Replaces the two toolbar extension arrows with chevrons drawn at 16 and 32 pixels, and passes
 * requests for other icons on to the underlying style.
 */
#include "platform/ui/DrawnStyleIcons.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace {

// Two chevrons pointing right (or down), in the colour of window text, as Qt's own arrow looks.
QPixmap Chevrons(int size, bool down) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A quarter turn clockwise about the top left corner would leave the picture, so it is first
  // moved right by its width. Point (x, y) lands on (size - y, x): at 16 pixels the tip (11.2, 8)
  // goes to (8, 11.2), pointing down.
  if (down) {
    painter.translate(size, 0);
    painter.rotate(90);
  }
  // The colour is read at drawing time, so an icon already handed out keeps its colour when the
  // palette changes.
  QPen pen(QGuiApplication::palette().color(QPalette::WindowText), size / 10.0);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  const double s = size;
  for (double x : {s * 0.25, s * 0.5}) {
    QPainterPath chevron;
    chevron.moveTo(x, s * 0.3);
    chevron.lineTo(x + s * 0.2, s * 0.5);
    chevron.lineTo(x, s * 0.7);
    painter.drawPath(chevron);
  }
  return pixmap;
}

}  // namespace

DrawnStyleIcons::DrawnStyleIcons() = default;

QIcon DrawnStyleIcons::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                    const QWidget* widget) const {
  if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
    const bool down = icon == SP_ToolBarVerticalExtensionButton;
    QIcon drawn;
    for (int size : {16, 32}) drawn.addPixmap(Chevrons(size, down));
    return drawn;
  }
  return QProxyStyle::standardIcon(icon, option, widget);
}
