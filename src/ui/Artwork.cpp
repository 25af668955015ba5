/*
 * Draws the program's icon and the screen, information and stop pictures with QPainter, at the
 * size the caller asks for. The public functions at the end go through MonitorImage or StopImage,
 * which paint on a transparent QImage, and turn the result into a pixmap. Painting runs from back
 * to front, so the order of the calls decides what covers what. Shapes take their colour from the
 * brush alone, because PrepareSmooth switches the pen off first. Below 32 pixels the drawing drops
 * detail instead of shrinking it. The icon is kept after its first use; the other pictures are
 * drawn again on each call.
 */
#include "ui/Artwork.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

// Small sizes are laid out on whole pixels so that edges stay sharp; fractions of the size are
// rounded to pixels before anything is drawn.

namespace {

// The three yellows are the stops of the screen's gradient, from top to bottom. kYellow is also
// the ground of the checker band, and kYellowLight marks the column headings.
const QColor kYellowLight(0xFF, 0xDF, 0x6B);
const QColor kYellow(0xFF, 0xC8, 0x2E);
const QColor kYellowDeep(0xF5, 0xA6, 0x00);
const QColor kBezelTop(0x44, 0x4B, 0x55);
const QColor kBezelBottom(0x16, 0x19, 0x1E);
const QColor kBezelEdge(0x0B, 0x0D, 0x10);
const QColor kStandDark(0x3A, 0x40, 0x48);
const QColor kStandLight(0x5E, 0x66, 0x71);
const QColor kInk(0x2A, 0x25, 0x1C);
const QColor kOnTime(0x1E, 0x8C, 0x3A);
const QColor kLate(0xD6, 0x2B, 0x2B);

// Rounds to the nearest pixel, halves away from zero: Px(2.56) is 3 and Px(0.448) is 0. Sizes that
// must not vanish are therefore wrapped in std::max by the callers.
int Px(double value) { return static_cast<int>(std::lround(value)); }

// A new QImage has uninitialised pixels, so the fill is needed to make the parts around the
// drawing transparent.
QImage NewCanvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// These settings belong to one painter, so a second painter on the same image needs this call
// again. Without NoPen, QPainter's default black outline would appear around the shapes.
void PrepareSmooth(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setPen(Qt::NoPen);
}

// Checker band of a taxi: two rows of squares, the first square black.
void DrawChecker(QPainter& painter, const QRect& band, int square) {
  // The save and restore keep the clip and the switched-off antialiasing from reaching what the
  // caller draws next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(band);
  painter.fillRect(band, kYellow);
  // The loops run until the band is covered, and the clip cuts a last square that would stick out.
  // The square must be at least 1, or the loop would never end; DrawMonitor sees to that.
  for (int row = 0; row * square < band.height(); ++row) {
    for (int column = 0; column * square < band.width(); ++column) {
      if ((row + column) % 2 == 0) {
        painter.fillRect(band.left() + column * square, band.top() + row * square, square, square,
                         QColor(0x14, 0x14, 0x14));
      }
    }
  }
  painter.restore();
}

struct Row {
  double length;  // share of the usable width
  bool late;
};
// The late row stands third, so that its red dot also shows at small sizes, where the first three
// rows are drawn.
constexpr Row kRows[] = {{0.78, false}, {0.62, false}, {0.70, true}, {0.54, false}};

// The ride list on the screen: dark bars with a status dot, as the display itself looks.
void DrawScreenContent(QPainter& painter, const QRect& screen, int size) {
  // At size 16 the screen is 14 by 9 pixels from (1, 2): left is 3, right 12, barEnd 10 and step
  // 2, so the rows lie at y 4, 6 and 8, with bars from x 3 and the dot at x 12.
  if (size < 32) {
    // Three one-pixel rows with room around them; the dot is a single strong pixel.
    const int left = screen.left() + Px(screen.width() * 0.15);
    const int right = screen.right() - Px(screen.width() * 0.15);
    const int dotWidth = size >= 22 ? 2 : 1;
    const int barEnd = right - dotWidth - 1;
    const int step = std::max(2, screen.height() / 4);
    const int thickness = size >= 22 ? 2 : 1;
    int y = screen.top() + (screen.height() - (2 * step + thickness)) / 2;
    for (int i = 0; i < 3; ++i, y += step) {
      // The extra 0.22 stretches the longest row, 0.78, to the full width, since a few pixels
      // leave little room for differences. With 7 pixels available the bars become 7, 6 and 6
      // long.
      const int barLength = Px((barEnd - left) * (kRows[i].length + 0.22));
      painter.fillRect(left, y, std::min(barLength, barEnd - left), thickness, kInk);
      painter.fillRect(right - dotWidth + 1, y, dotWidth, thickness,
                       kRows[i].late ? kLate : kOnTime);
    }
    return;
  }

  const double h = screen.height();
  const double pad = std::max(2.0, std::round(h * 0.12));
  // Column headings: a dark band across the top.
  const QRectF header(screen.left(), screen.top(), screen.width(), std::round(h * 0.2));
  painter.fillRect(header, QColor(0x1D, 0x20, 0x26));
  const double headMark = std::max(1.0, std::round(h * 0.05));
  QColor headText = kYellowLight;
  painter.setBrush(headText);
  const double headY = header.center().y() - headMark / 2;
  for (double x : {0.0, 0.3, 0.58}) {
    painter.drawRect(QRectF(std::round(screen.left() + pad + x * (screen.width() - 2 * pad)),
                            std::round(headY), std::round((screen.width() - 2 * pad) * 0.18),
                            headMark));
  }

  const double top = header.bottom() + pad * 0.8;
  // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 for the true edge.
  // QRectF::bottom(), used for the header above, is already the edge.
  const double bottom = screen.bottom() + 1 - pad * 0.9;
  const double step = (bottom - top) / 4;
  const int thickness = std::max(1, Px(step * 0.42));
  const int dot = std::max(2, Px(step * 0.62));
  const int left = screen.left() + Px(pad);
  const int right = screen.right() + 1 - Px(pad);
  // Rounded ends on a bar of one or two pixels would only blur it, so thin rows are filled as
  // plain rectangles. Size 32 gives a thickness of 1 and size 48 gives 2, so both take this path.
  const bool tiny = thickness <= 2;
  for (int i = 0; i < 4; ++i) {
    const double centre = top + step * (i + 0.5);
    const int barEnd = right - dot - Px(pad * 0.8);
    const QRect bar(left, Px(centre - thickness / 2.0), Px((barEnd - left) * kRows[i].length),
                    thickness);
    const QRect status(right - dot, Px(centre - dot / 2.0), dot, dot);
    const QColor statusColour = kRows[i].late ? kLate : kOnTime;
    if (tiny) {
      painter.fillRect(bar, kInk);
      painter.fillRect(status, statusColour);
      continue;
    }
    painter.setBrush(kInk);
    painter.drawRoundedRect(QRectF(bar), thickness / 2.0, thickness / 2.0);
    painter.setBrush(statusColour);
    painter.drawEllipse(QRectF(status));
  }
}

// A wall monitor on a foot, filling a square of the given size.
void DrawMonitor(QPainter& painter, int size) {
  const double s = size;
  const bool small = size < 32;
  const int bezel = std::max(1, Px(s * 0.045));
  const int square = std::max(1, Px(s * 0.028));
  // The chin under the screen has to hold the two checker rows, so it is deeper than the other
  // edges. Size 32 gives 2 * 1 + 1 = 3 pixels, size 64 gives 2 * 2 + 3 + 3 = 10. Small sizes have
  // no band and keep an even bezel.
  const int chin = small ? bezel : 2 * square + bezel + (size >= 64 ? bezel : 0);

  const QRect body(0, Px(s * 0.08), size, Px(s * 0.76) - Px(s * 0.08));
  const QRect screen = body.adjusted(bezel, bezel, -bezel, -chin);
  const double radius = small ? 1.2 : s * 0.05;

  // Foot first, so that the body covers the top of the neck.
  const int neckWidth = std::max(2, Px(s * 0.16) / 2 * 2);
  // Dividing by 2 and multiplying again makes the width even, so that it centres on whole pixels
  // in an even size. At 16 the foot is 8 wide from x 4, and the neck, rounded down from 3 to 2,
  // starts at x 7.
  const int footWidth = Px(s * 0.52) / 2 * 2;
  const int footTop = Px(s * (small ? 0.875 : 0.88));
  const int footHeight = std::max(1, Px(s * 0.06));
  QLinearGradient standShade(0, body.bottom(), 0, footTop + footHeight);
  standShade.setColorAt(0, kStandDark);
  standShade.setColorAt(1, kStandLight);
  if (small) {
    painter.fillRect((size - neckWidth) / 2, body.bottom(), neckWidth, footTop - body.bottom(),
                     kStandDark);
    painter.fillRect((size - footWidth) / 2, footTop, footWidth, footHeight, kStandLight);
  } else {
    QPainterPath neck;
    const double neckTop = body.bottom();
    neck.moveTo((s - neckWidth) / 2 + s * 0.01, neckTop);
    neck.lineTo((s + neckWidth) / 2 - s * 0.01, neckTop);
    // The neck runs one pixel into the foot, which is painted over it, so no gap shows between
    // them.
    neck.lineTo((s + neckWidth) / 2 + s * 0.02, footTop + 1);
    neck.lineTo((s - neckWidth) / 2 - s * 0.02, footTop + 1);
    neck.closeSubpath();
    painter.setBrush(standShade);
    painter.drawPath(neck);
    painter.setBrush(kStandLight);
    painter.drawRoundedRect(QRectF((s - footWidth) / 2.0, footTop, footWidth, footHeight),
                            footHeight / 2.0, footHeight / 2.0);
  }

  // Body: dark, lit from above, with a crisp darker rim.
  QLinearGradient bodyShade(0, body.top(), 0, body.bottom() + 1);
  bodyShade.setColorAt(0, kBezelTop);
  bodyShade.setColorAt(1, kBezelBottom);
  // The rim colour fills the whole body first. Larger sizes then lay the shaded body inside it,
  // leaving a rim of one pixel up to size 128 and two at 256; small sizes keep this flat colour.
  painter.setBrush(kBezelEdge);
  painter.drawRoundedRect(QRectF(body), radius, radius);
  if (!small) {
    const double rim = std::max(1.0, s / 128.0);
    painter.setBrush(bodyShade);
    painter.drawRoundedRect(QRectF(body).adjusted(rim, rim, -rim, -rim), radius - rim,
                            radius - rim);
  }

  // Screen: taxi yellow, slightly brighter at the top.
  QLinearGradient glow(0, screen.top(), 0, screen.bottom() + 1);
  glow.setColorAt(0, kYellowLight);
  glow.setColorAt(0.45, kYellow);
  glow.setColorAt(1, kYellowDeep);
  painter.save();
  // Without antialiasing the screen's edges stay hard, and the restore brings smoothing back for
  // the sheen.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(screen, glow);
  painter.restore();
  DrawScreenContent(painter, screen, size);

  if (!small) {
    // Glass: a soft sheen over the upper left.
    QPainterPath sheen;
    sheen.moveTo(screen.left(), screen.top());
    sheen.lineTo(screen.left() + screen.width() * 0.62, screen.top());
    sheen.lineTo(screen.left() + screen.width() * 0.30, screen.bottom() + 1);
    sheen.lineTo(screen.left(), screen.bottom() + 1);
    sheen.closeSubpath();
    QLinearGradient sheenShade(screen.topLeft(), screen.bottomRight());
    sheenShade.setColorAt(0, QColor(255, 255, 255, 70));
    sheenShade.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(sheenShade);
    painter.drawPath(sheen);

    const int bandHeight = 2 * square;
    // Three quarters of the screen width, cut down to whole squares: at size 64 the screen is 58
    // wide, which gives 43 and then 42 with squares of 2.
    const int bandWidth = std::min(screen.width(), (screen.width() * 3 / 4) / square * square);
    const QRect band(
        (size - bandWidth) / 2,
        screen.bottom() + 1 + (body.bottom() + 1 - screen.bottom() - 1 - bandHeight) / 2, bandWidth,
        bandHeight);
    DrawChecker(painter, band, square);
  }
}

QPixmap ToPixmap(const QImage& image) { return QPixmap::fromImage(image); }

QImage MonitorImage(int size) {
  QImage image = NewCanvas(size, size);
  QPainter painter(&image);
  PrepareSmooth(painter);
  DrawMonitor(painter, size);
  return image;
}

// A blue information badge in the lower right corner.
void DrawInfoBadge(QPainter& painter, int size) {
  const double s = size;
  // At 16 pixels, 0.6 of the size would round to the same 10, but the fixed value also matches the
  // fixed pixel positions of the letter below.
  const double diameter = size <= 16 ? 10 : std::round(s * 0.6);
  const QRectF disc(s - diameter, s - diameter, diameter, diameter);
  const double ring = std::max(1.0, std::round(s / 16.0));
  painter.setBrush(Qt::white);
  painter.drawEllipse(disc);
  QLinearGradient blue(disc.topLeft(), disc.bottomLeft());
  blue.setColorAt(0, QColor(0x3C, 0x8D, 0xF0));
  blue.setColorAt(1, QColor(0x14, 0x5C, 0xC4));
  painter.setBrush(blue);
  painter.drawEllipse(disc.adjusted(ring, ring, -ring, -ring));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, size > 16);
  painter.setBrush(Qt::white);
  if (size <= 16) {
    // The "i" is set pixel by pixel, two columns on either side of the disc's centre at x 11: a
    // dot at y 8 and a stem from y 10 to 13.
    painter.fillRect(10, 8, 2, 1, Qt::white);
    painter.fillRect(10, 10, 2, 4, Qt::white);
  } else {
    const double stem = std::round(diameter * 0.16);
    const double cx = disc.center().x();
    painter.drawEllipse(QPointF(cx, disc.top() + diameter * 0.28), stem * 0.62, stem * 0.62);
    painter.drawRoundedRect(
        QRectF(cx - stem / 2, disc.top() + diameter * 0.42, stem, diameter * 0.36), stem * 0.2,
        stem * 0.2);
  }
  painter.restore();
}

QPolygonF Octagon(const QRectF& box) {
  // A regular octagon of width w has sides of w / (1 + √2), and the rest is shared by two corners:
  // about 0.29 w each, or 4.69 at width 16. Only the width is used, so the box must be square.
  const double cut = box.width() * (1 - 1 / (1 + std::sqrt(2.0))) / 2;
  return QPolygonF({QPointF(box.left() + cut, box.top()), QPointF(box.right() - cut, box.top()),
                    QPointF(box.right(), box.top() + cut), QPointF(box.right(), box.bottom() - cut),
                    QPointF(box.right() - cut, box.bottom()),
                    QPointF(box.left() + cut, box.bottom()),
                    QPointF(box.left(), box.bottom() - cut), QPointF(box.left(), box.top() + cut)});
}

QImage StopImage(int size) {
  QImage image = NewCanvas(size, size);
  QPainter painter(&image);
  PrepareSmooth(painter);
  const double s = size;
  const double line = std::max(1.0, std::round(s / 16.0));
  const QRectF outer(0, 0, s, s);
  painter.setBrush(QColor(0x8C, 0x10, 0x10));
  painter.drawPolygon(Octagon(outer));
  painter.setBrush(Qt::white);
  // Each octagon covers the middle of the one before, which leaves a dark red rim and a white
  // line, both as wide as line.
  painter.drawPolygon(Octagon(outer.adjusted(line, line, -line, -line)));
  QLinearGradient red(0, 0, 0, s);
  red.setColorAt(0, QColor(0xF0, 0x45, 0x3A));
  red.setColorAt(1, QColor(0xC4, 0x14, 0x14));
  painter.setBrush(red);
  painter.drawPolygon(Octagon(outer.adjusted(2 * line, 2 * line, -2 * line, -2 * line)));

  if (size < 32) {
    // Too small for letters: a white bar reads as "stop" at a glance.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int barHeight = std::max(2, Px(s / 8));
    // At size 16 this is a bar 8 wide and 2 high at (4, 7), centred both ways.
    painter.fillRect(Px(s * 0.25), (size - barHeight) / 2, size - 2 * Px(s * 0.25), barHeight,
                     Qt::white);
  } else {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(Px(s * 0.27));
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    painter.setFont(font);
    // Text is drawn with the pen, which PrepareSmooth switched off; without this line no letters
    // would appear.
    painter.setPen(Qt::white);
    painter.drawText(outer, Qt::AlignCenter, QStringLiteral("STOP"));
  }
  return image;
}

}  // namespace

// QPixmap needs a running GUI application, so the first call must come after that object is
// created.
QIcon ProgramIcon() {
  // One icon for the whole program: the application, the main window and the tray share it. The
  // three sizes of a desktop icon are what Qt hands to the desktop for each window (_NET_WM_ICON
  // on X11) and the tray; other sizes are scaled from them.
  static const QIcon icon = [] {
    QIcon drawn;
    for (int size : {16, 32, 48}) drawn.addPixmap(ToPixmap(MonitorImage(size)));
    return drawn;
  }();
  return icon;
}

QPixmap ScreenPicture() { return ScreenPicture(16); }
QPixmap InfoScreenPicture() { return InfoScreenPicture(16); }
QPixmap StopPicture() { return StopPicture(16); }

QPixmap ScreenPicture(int size) { return ToPixmap(MonitorImage(size)); }

QPixmap InfoScreenPicture(int size) {
  QImage image = MonitorImage(size);
  QPainter painter(&image);
  PrepareSmooth(painter);
  DrawInfoBadge(painter, size);
  // Painting is finished before the image is converted to a pixmap.
  painter.end();
  return ToPixmap(image);
}

QPixmap StopPicture(int size) { return ToPixmap(StopImage(size)); }
