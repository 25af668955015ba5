#include "pages/ReadableColours.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Below this a colour hardly shows; once changed, it is made to stand out this much.
constexpr double kEnoughContrast = 3.0;
constexpr double kAimedContrast = 4.5;
// Channels this close together carry no hue worth keeping.
constexpr int kGreyTolerance = 8;

double linear(int channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// `share` of the way from one colour to the other. Mixing with white or black keeps the hue; each
// channel is rounded towards `to`, so rounding never takes back contrast the share gave.
QColor toward(const QColor& from, const QColor& to, double share) {
  const auto channel = [share](int a, int b) {
    const double value = a + (b - a) * share;
    return int(b > a ? std::ceil(value - 1e-9) : std::floor(value + 1e-9));
  };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                channel(from.blue(), to.blue()));
}
}  // namespace

double RelativeLuminance(const QColor& colour) {
  return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
         0.0722 * linear(colour.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AutomaticColour(const QColor& behind) {
  const QColor white(255, 255, 255), black(0, 0, 0);
  return ContrastRatio(white, behind) >= ContrastRatio(black, behind) ? white : black;
}

QColor ReadableColour(const QColor& colour, const QColor& behind) {
  if (ContrastRatio(colour, behind) >= kEnoughContrast) return colour;
  const QColor extreme = AutomaticColour(behind);
  const int highest = std::max({colour.red(), colour.green(), colour.blue()});
  const int lowest = std::min({colour.red(), colour.green(), colour.blue()});
  if (highest - lowest <= kGreyTolerance) return extreme;
  // The extreme itself stands out more than 4.5:1 from anything; on the way to it the contrast
  // passes 4.5:1 once and stays above it, so halving finds the least change that is enough.
  double low = 0, high = 1;
  for (int step = 0; step < 20; ++step) {
    const double middle = (low + high) / 2;
    (ContrastRatio(toward(colour, extreme, middle), behind) >= kAimedContrast ? high : low) =
        middle;
  }
  return toward(colour, extreme, high);
}

QImage OnAReadableGround(const QImage& picture, const QColor& behind) {
  if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
  // Relative luminance by channel value, once, rather than a power per pixel.
  static const std::array<double, 256> kLinear = [] {
    std::array<double, 256> table{};
    for (int i = 0; i < 256; ++i) table[size_t(i)] = linear(i);
    return table;
  }();
  const double ground = RelativeLuminance(behind);
  // A sample of at most about 256 x 256 pixels says enough of a picture's ink.
  const int step = std::max(1, std::max(picture.width(), picture.height()) / 256);
  qint64 clear = 0, ink = 0, hidden = 0;
  double hiddenLuminance = 0;
  for (int y = 0; y < picture.height(); y += step) {
    for (int x = 0; x < picture.width(); x += step) {
      const QRgb pixel = picture.pixel(x, y);
      if (qAlpha(pixel) < 128) {
        ++clear;
        continue;
      }
      ++ink;
      const double luminance = 0.2126 * kLinear[size_t(qRed(pixel))] +
                               0.7152 * kLinear[size_t(qGreen(pixel))] +
                               0.0722 * kLinear[size_t(qBlue(pixel))];
      const double contrast =
          (std::max(luminance, ground) + 0.05) / (std::min(luminance, ground) + 0.05);
      if (contrast < kEnoughContrast) {
        ++hidden;
        hiddenLuminance += luminance;
      }
    }
  }
  if (clear == 0 || ink == 0 || hidden * 2 <= ink) return picture;
  // Whichever of black and white stands out more from the ink that would not show.
  const double mean = hiddenLuminance / double(hidden);
  const QColor plateColour = (1.0 + 0.05) / (mean + 0.05) >= (mean + 0.05) / 0.05
                                 ? QColor(255, 255, 255)
                                 : QColor(0, 0, 0);
  QImage plated(picture.size(), QImage::Format_ARGB32_Premultiplied);
  plated.setDevicePixelRatio(picture.devicePixelRatio());
  plated.fill(plateColour);
  QPainter painter(&plated);
  painter.drawImage(0, 0, picture);
  painter.end();
  return plated;
}
