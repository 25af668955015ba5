/*
 * Paints a night scene with a taxi into an off-screen image, from back to front: sky, two rows of
 * buildings, street, lamp and taxi. One painter passes through these steps and each covers part of
 * what the earlier ones left, so their order is part of the picture. Apart from the taxi, which
 * sets its own pen, the steps rely on the painter arriving without one, or their shapes would be
 * outlined. Large shapes follow the picture's width and height, while small details follow a
 * common unit.
 */
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

#include "ui/Artwork.h"

// A taxi waiting in a city at dusk: dark blue sky, a skyline with lit windows, a wet street. Drawn
// in proportions of the requested size, and from a fixed seed, so it looks the same every time.

namespace {

// A linear congruential generator modulo 2^32; unsigned overflow wraps by definition, so a seed
// gives the same sequence on every platform. Each drawing step has its own object, so an extra
// draw in one step does not shift the details of another.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  double Next() {  // in [0, 1)
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, so the lowest 8 are dropped and the other
    // 24 are divided by 2^24. Seed 7 first gives the state 1025555898, hence 4006077 / 16777216,
    // about 0.239.
    return (state_ >> 8) / 16777216.0;
  }
  double Between(double low, double high) { return low + (high - low) * Next(); }

 private:
  std::uint32_t state_;
};

const QColor kTaxiYellow(0xFF, 0xC4, 0x2A);

void DrawSky(QPainter& painter, double w, double h, double horizon) {
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, QColor(0x0B, 0x15, 0x2E));
  sky.setColorAt(0.55, QColor(0x1C, 0x2D, 0x55));
  sky.setColorAt(0.85, QColor(0x3C, 0x4A, 0x78));
  sky.setColorAt(1, QColor(0x7A, 0x63, 0x7E));
  // The extra pixel reaches under the street, which is painted later. The horizon is usually not a
  // whole number, and without the overlap the black background could show through at the
  // antialiased seam.
  painter.fillRect(QRectF(0, 0, w, horizon + 1), sky);

  // The glow of the city on low clouds.
  QRadialGradient glow(QPointF(w * 0.35, horizon), w * 0.9);
  glow.setColorAt(0, QColor(0xF2, 0xA6, 0x5A, 110));
  glow.setColorAt(0.5, QColor(0xF2, 0xA6, 0x5A, 25));
  glow.setColorAt(1, QColor(0xF2, 0xA6, 0x5A, 0));
  painter.fillRect(QRectF(0, 0, w, horizon + 1), glow);

  Dice dice(7);
  // Each star takes four numbers in a fixed order: x, y, radius, opacity. Adding, dropping or
  // swapping a draw moves the stars that follow.
  for (int i = 0; i < 70; ++i) {
    const double x = dice.Between(0, w);
    const double y = dice.Between(0, horizon * 0.55);
    const double r = dice.Between(0.35, 0.95) * std::max(1.0, w / 264.0);
    // Stars fade towards the horizon. At the lowest place, 0.55 of the horizon's height, the
    // factor is 1 - 0.55 / 0.7, about 0.21, so an opacity of 60 falls to 12 and is then raised to
    // the minimum of 20.
    const int alpha = static_cast<int>(dice.Between(60, 220) * (1 - y / (horizon * 0.7)));
    painter.setBrush(QColor(0xF3, 0xF1, 0xE6, std::max(alpha, 20)));
    painter.drawEllipse(QPointF(x, y), r, r);
  }

  // A crescent moon with a soft halo.
  const QPointF moon(w * 0.76, h * 0.12);
  const double radius = w * 0.055;
  QRadialGradient halo(moon, radius * 4);
  halo.setColorAt(0, QColor(0xF6, 0xEE, 0xD0, 70));
  halo.setColorAt(1, QColor(0xF6, 0xEE, 0xD0, 0));
  painter.setBrush(halo);
  painter.drawEllipse(moon, radius * 4, radius * 4);
  QPainterPath disc;
  disc.addEllipse(moon, radius, radius);
  QPainterPath bite;
  // The bite is a slightly smaller circle shifted right and up, which leaves the crescent at the
  // lower left. It is subtracted from the path rather than painted over, because no single colour
  // would match the halo behind it.
  bite.addEllipse(moon + QPointF(radius * 0.45, -radius * 0.25), radius * 0.9, radius * 0.9);
  painter.setBrush(QColor(0xF7, 0xF0, 0xD6));
  painter.drawPath(disc.subtracted(bite));
}

// One row of buildings standing on the horizon.
void DrawSkyline(QPainter& painter, double w, double horizon, double minHeight, double maxHeight,
                 const QColor& wall, double litShare, std::uint32_t seed, double unit) {
  Dice dice(seed);
  // The row starts up to 5% of the width left of the picture, so its first building looks cut off.
  // A building is at least 7% wide, so the first one still reaches into view and the loop always
  // advances.
  double x = -dice.Between(0, w * 0.05);
  while (x < w) {
    const double width = dice.Between(w * 0.07, w * 0.16);
    const double height = dice.Between(minHeight, maxHeight);
    const QRectF building(x, horizon - height, width, height + 1);
    painter.setBrush(wall);
    painter.drawRect(building);
    // The second number is drawn only if the first test fails: 25% get a mast, 0.75 * 0.3 = 22.5%
    // a stepped top, and the rest a flat roof. Both additions use the wall brush still set here,
    // so they must come before the windows.
    if (dice.Next() < 0.25) {  // a mast or a stepped top
      painter.drawRect(
          QRectF(x + width * 0.45, building.top() - height * 0.12, unit, height * 0.12));
    } else if (dice.Next() < 0.3) {
      painter.drawRect(QRectF(x + width * 0.2, building.top() - unit * 4, width * 0.6, unit * 4));
    }

    if (litShare > 0) {
      // Windows stand on a grid of 5 units across and 7 down, and the loop limits keep them inside
      // the walls. With unit 1, a building 30 wide has columns at 3, 8, 13, 18 and 23; the last
      // window ends at 25.2.
      const double cell = unit * 5;
      for (double wy = building.top() + cell; wy < horizon - cell; wy += cell * 1.4) {
        for (double wx = x + cell * 0.6; wx < x + width - cell * 0.8; wx += cell) {
          // A dark window uses up one number and a lit one three, so changing litShare also
          // changes the shape of the buildings that follow.
          if (dice.Next() >= litShare) continue;
          const bool warm = dice.Next() < 0.8;
          const int alpha = static_cast<int>(dice.Between(120, 230));
          painter.setBrush(warm ? QColor(0xFF, 0xD3, 0x7A, alpha)
                                : QColor(0xA8, 0xC8, 0xFF, alpha));
          painter.drawRect(QRectF(wx, wy, unit * 2.2, unit * 2.6));
        }
      }
    }
    x += width + dice.Between(0, w * 0.015);
  }
}

void DrawStreet(QPainter& painter, double w, double h, double horizon) {
  QLinearGradient street(0, horizon, 0, h);
  street.setColorAt(0, QColor(0x1A, 0x22, 0x38));
  street.setColorAt(1, QColor(0x0A, 0x0E, 0x19));
  painter.fillRect(QRectF(0, horizon, w, h - horizon), street);
  // The kerb line and the reflections of the windows in the wet road.
  painter.fillRect(QRectF(0, horizon, w, std::max(1.0, h * 0.004)), QColor(0x55, 0x5F, 0x7A));
  Dice dice(31);
  for (int i = 0; i < 18; ++i) {
    const double x = dice.Between(0, w);
    const double width = dice.Between(w * 0.006, w * 0.02);
    // The streak ends 30% to 70% of the way down the street. The rectangle below runs to the
    // bottom edge, but past its end the gradient keeps its last colour, which is fully
    // transparent.
    QLinearGradient streak(0, horizon, 0, horizon + (h - horizon) * dice.Between(0.3, 0.7));
    streak.setColorAt(0, QColor(0xFF, 0xD3, 0x7A, static_cast<int>(dice.Between(25, 60))));
    streak.setColorAt(1, QColor(0xFF, 0xD3, 0x7A, 0));
    painter.fillRect(QRectF(x, horizon, width, h - horizon), streak);
  }
}

// The taxi, side on, facing right; length is its length in pixels, ground the y of its wheels.
// "TAXI" in bold strokes, about 88 x 29 units around the origin. The letters are a few pixels
// high on the roof sign: drawn as lines they need no font, which would be looked up and loaded
// for them alone while the main window is being built.
void DrawTaxiLetters(QPainter& painter, const QColor& colour) {
  constexpr double kTop = -14.5;
  constexpr double kBottom = 14.5;
  constexpr double kWidth = 21;  // of T, A and X; I is one stroke
  constexpr double kGap = 6;
  QPainterPath letters;
  // The total width is 3 * 21 + 3 * 6 + 7 = 88, so x starts at -44. T then covers -44 to -23, A
  // -17 to 4, X 10 to 31, and I 37 to 44.
  double x = -(3 * kWidth + 3 * kGap + 7) / 2;
  letters.moveTo(x, kTop);  // T
  letters.lineTo(x + kWidth, kTop);
  letters.moveTo(x + kWidth / 2, kTop);
  letters.lineTo(x + kWidth / 2, kBottom);
  x += kWidth + kGap;
  letters.moveTo(x, kBottom);  // A
  letters.lineTo(x + kWidth / 2, kTop);
  letters.lineTo(x + kWidth, kBottom);
  // The bar of the A is inset by a quarter of the letter's width at both ends; there its flat ends
  // still lie within the thick slanted legs, so no gap shows.
  letters.moveTo(x + kWidth * 0.25, kBottom - 9);
  letters.lineTo(x + kWidth * 0.75, kBottom - 9);
  x += kWidth + kGap;
  letters.moveTo(x, kTop);  // X
  letters.lineTo(x + kWidth, kBottom);
  letters.moveTo(x + kWidth, kTop);
  letters.lineTo(x, kBottom);
  x += kWidth + kGap;
  letters.moveTo(x + 3.5, kTop);  // I
  letters.lineTo(x + 3.5, kBottom);
  QPen pen(colour, 7);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  // strokePath takes its pen as an argument, so the letters appear although the painter itself has
  // no pen.
  painter.strokePath(letters, pen);
}

// Draws the car in its own coordinates: x runs from 0 at the rear to 1 at the front, and y is 0 on
// the ground and negative upwards. Scaling both axes by length keeps its proportions in any
// picture. The outer save and restore give the caller back its transform, pen and brush.
void DrawTaxi(QPainter& painter, QPointF rearGround, double length) {
  painter.save();
  painter.translate(rearGround);
  painter.scale(length, length);
  painter.setPen(Qt::NoPen);

  // Shadow and headlight beam first, beneath the car.
  QRadialGradient shadow(QPointF(0.5, 0), 0.55);
  shadow.setColorAt(0, QColor(0, 0, 0, 150));
  shadow.setColorAt(1, QColor(0, 0, 0, 0));
  painter.save();
  // Flattens a round shadow into a strip on the ground. The gradient is transparent from 0.55 on,
  // before the ellipse ends at 0.6, so no rim shows. The inner save keeps the squeeze away from
  // the car.
  painter.scale(1, 0.12);
  painter.setBrush(shadow);
  painter.drawEllipse(QPointF(0.5, 0), 0.6, 0.6);
  painter.restore();

  QPainterPath beam;
  beam.moveTo(0.97, -0.2);
  beam.lineTo(1.6, -0.32);
  beam.lineTo(1.6, 0.02);
  beam.closeSubpath();
  QLinearGradient beamShade(0.97, 0, 1.6, 0);
  beamShade.setColorAt(0, QColor(0xFF, 0xF1, 0xC2, 120));
  beamShade.setColorAt(1, QColor(0xFF, 0xF1, 0xC2, 0));
  painter.setBrush(beamShade);
  painter.drawPath(beam);

  // The outline runs along the sill to the front, then back over bonnet, windscreen, roof and
  // boot. It is also the clip for the checker band and the wheel arches, so reshaping it changes
  // those too.
  QPainterPath body;
  body.moveTo(0.015, -0.08);
  body.lineTo(0.985, -0.08);
  body.cubicTo(1.0, -0.09, 1.0, -0.2, 0.985, -0.225);
  body.cubicTo(0.95, -0.255, 0.86, -0.262, 0.76, -0.268);
  body.cubicTo(0.70, -0.30, 0.66, -0.385, 0.61, -0.405);
  body.lineTo(0.33, -0.405);
  body.cubicTo(0.29, -0.39, 0.24, -0.30, 0.20, -0.275);
  body.cubicTo(0.12, -0.27, 0.04, -0.262, 0.02, -0.245);
  body.cubicTo(0.0, -0.22, 0.0, -0.10, 0.015, -0.08);
  body.closeSubpath();
  QLinearGradient paint(0, -0.41, 0, -0.08);
  paint.setColorAt(0, QColor(0xFF, 0xDA, 0x5C));
  paint.setColorAt(0.45, kTaxiYellow);
  paint.setColorAt(1, QColor(0xC9, 0x8A, 0x00));
  painter.setBrush(paint);
  painter.drawPath(body);

  // Windows, reflecting the evening sky, split by the door pillar.
  QPainterPath glass;
  glass.moveTo(0.595, -0.385);
  glass.cubicTo(0.64, -0.37, 0.68, -0.31, 0.715, -0.275);
  glass.lineTo(0.245, -0.275);
  glass.cubicTo(0.28, -0.31, 0.31, -0.37, 0.345, -0.385);
  glass.closeSubpath();
  QLinearGradient sky(0, -0.39, 0, -0.27);
  sky.setColorAt(0, QColor(0x4D, 0x6A, 0x9C));
  sky.setColorAt(1, QColor(0x1B, 0x25, 0x3E));
  painter.setBrush(sky);
  painter.drawPath(glass);
  painter.setBrush(kTaxiYellow.darker(115));
  painter.drawRect(QRectF(0.462, -0.39, 0.022, 0.12));

  // The checker band along the side, kept inside the body.
  painter.save();
  painter.setClipPath(body);
  const double square = 0.021;
  for (int row = 0; row < 2; ++row) {
    // Makes 47 columns, since 46 * 0.021 = 0.966 is still below 0.98. The last one would end at
    // 1.007, past the front, and the clip cuts it off. Squares are drawn 0.0005 too large so that
    // no seams show between them.
    for (int column = 0; column * square < 0.98; ++column) {
      painter.setBrush((row + column) % 2 == 0 ? QColor(0x16, 0x16, 0x16)
                                               : QColor(0xFA, 0xF4, 0xE0));
      painter.drawRect(
          QRectF(0.02 + column * square, -0.185 + row * square, square + 0.0005, square + 0.0005));
    }
  }
  painter.restore();

  // Door seam, handles, lights.
  painter.setBrush(QColor(0x9A, 0x6A, 0x00, 160));
  // The seam reaches down to -0.125, across the checker band, so it has to be drawn after the
  // band.
  painter.drawRect(QRectF(0.468, -0.27, 0.006, 0.145));
  painter.drawRect(QRectF(0.40, -0.245, 0.04, 0.01));
  painter.drawRect(QRectF(0.60, -0.245, 0.04, 0.01));
  painter.setBrush(QColor(0xFF, 0xF6, 0xD8));
  painter.drawEllipse(QRectF(0.955, -0.225, 0.035, 0.04));
  painter.setBrush(QColor(0xE0, 0x30, 0x30));
  painter.drawRoundedRect(QRectF(0.006, -0.23, 0.02, 0.05), 0.008, 0.008);

  // Roof sign, lit.
  QRadialGradient signGlow(QPointF(0.47, -0.44), 0.14);
  signGlow.setColorAt(0, QColor(0xFF, 0xE9, 0x9A, 120));
  signGlow.setColorAt(1, QColor(0xFF, 0xE9, 0x9A, 0));
  painter.setBrush(signGlow);
  painter.drawEllipse(QPointF(0.47, -0.44), 0.14, 0.14);
  const QRectF sign(0.405, -0.462, 0.13, 0.05);
  painter.setBrush(QColor(0x2A, 0x2A, 0x2A));
  // The foot spans -0.414 to -0.402 and so joins the sign, which ends at -0.412, to the roof at
  // -0.405.
  painter.drawRect(QRectF(0.43, -0.414, 0.08, 0.012));
  painter.setBrush(QColor(0xFF, 0xEF, 0xB0));
  painter.drawRoundedRect(sign, 0.012, 0.012);
  painter.save();
  painter.translate(sign.center());
  // Letter units become thousandths of the car's length: 88 units fill 0.088 of a sign 0.13 wide.
  // For a car of 185 pixels the letters are about 5 pixels high.
  painter.scale(0.001, 0.001);
  DrawTaxiLetters(painter, QColor(0x1E, 0x1E, 0x1E));
  painter.restore();

  // Wheel arches, then the wheels in them.
  painter.save();
  // The arches are dark discs limited to the body, so they do not stick out below the sill. The
  // tyres are drawn after the clip is lifted because they must reach below it; their smaller
  // radius, 0.095 against 0.108, leaves a dark gap.
  painter.setClipPath(body);
  painter.setBrush(QColor(0x2B, 0x22, 0x0C));
  for (double x : {0.2, 0.8}) painter.drawEllipse(QPointF(x, -0.085), 0.108, 0.108);
  painter.restore();
  for (double x : {0.2, 0.8}) {
    painter.setBrush(QColor(0x0B, 0x0C, 0x10));
    painter.drawEllipse(QPointF(x, -0.085), 0.095, 0.095);
    painter.setBrush(QColor(0x17, 0x19, 0x1F));
    painter.drawEllipse(QPointF(x, -0.085), 0.082, 0.082);
    QRadialGradient hub(QPointF(x - 0.01, -0.095), 0.05);
    hub.setColorAt(0, QColor(0xD9, 0xDD, 0xE4));
    hub.setColorAt(1, QColor(0x6B, 0x72, 0x7E));
    painter.setBrush(hub);
    painter.drawEllipse(QPointF(x, -0.085), 0.042, 0.042);
  }
  painter.restore();
}

void DrawStreetLamp(QPainter& painter, double x, double ground, double height, double unit) {
  painter.setBrush(QColor(0x0E, 0x13, 0x20));
  painter.drawRect(QRectF(x - unit * 0.8, ground - height, unit * 1.6, height));
  painter.drawRect(QRectF(x - unit * 0.8, ground - height, unit * 8, unit * 1.4));
  // The lamp hangs just inside the end of the arm, at 7 units of 7.2, and its top edge overlaps
  // the arm slightly so that the two touch.
  const QPointF light(x + unit * 7, ground - height + unit * 2.2);
  QRadialGradient glow(light, unit * 22);
  glow.setColorAt(0, QColor(0xFF, 0xD9, 0x8C, 150));
  glow.setColorAt(0.25, QColor(0xFF, 0xD9, 0x8C, 45));
  glow.setColorAt(1, QColor(0xFF, 0xD9, 0x8C, 0));
  painter.setBrush(glow);
  painter.drawEllipse(light, unit * 22, unit * 22);
  painter.setBrush(QColor(0xFF, 0xF0, 0xC8));
  painter.drawEllipse(light, unit * 1.8, unit * 1.2);
}

}  // namespace

QPixmap DecorativePicture(QSize size) { return QPixmap::fromImage(DrawDecorativePicture(size)); }

QImage DrawDecorativePicture(QSize size) {
  // Zero or negative width or height gives a null image. This also keeps the painter off an image
  // without pixels and the star fading from dividing by a zero horizon.
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is filled before anything is blended onto it.
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::NoPen);

  const double w = size.width();
  const double h = size.height();
  // The unit is 1 at 264 x 374 and follows the tighter dimension: 528 x 374 still gives 1. The
  // floor of 0.5 keeps details visible and the window grid from becoming extremely fine in tiny
  // pictures.
  const double unit = std::max(0.5, std::min(w / 264.0, h / 374.0));
  const double horizon = h * 0.70;

  DrawSky(painter, w, h, horizon);
  // The far row comes first: taller, paler and with fewer lit windows, so that it shows above the
  // darker near row painted over it.
  DrawSkyline(painter, w, horizon, h * 0.10, h * 0.26, QColor(0x2E, 0x3C, 0x66), 0.12, 3, unit);
  DrawSkyline(painter, w, horizon, h * 0.06, h * 0.19, QColor(0x14, 0x1C, 0x33), 0.35, 11, unit);
  DrawStreet(painter, w, h, horizon);
  DrawStreetLamp(painter, w * 0.86, horizon + h * 0.01, h * 0.26, unit);
  DrawTaxi(painter, QPointF(w * 0.12, h * 0.90), w * 0.70);
  // Painting ends before the image is returned, because a QImage copied while a painter is active
  // on it cannot simply share its pixels.
  painter.end();
  return image;
}
