/*
 * Works out how much a screen enlarges the full-HD sizes and converts lengths and fonts by that
 * factor.
 */
#include "monitor/MonitorScale.h"

#include <QScreen>
#include <cmath>

namespace {
constexpr int kFullHdHeight = 1080;
// Up to this many times full HD the picture stays as it is: a 1440-line set shows more rows.
constexpr double kLargestUnscaled = 1.5;
}  // namespace

double MonitorScale::FactorFor(int screenHeight, double devicePixelRatio, bool desktopScaleSet) {
  if (desktopScaleSet || devicePixelRatio > 1.0) return 1.0;
  // The limit is 1.5 * 1080 = 1620 lines: a 1440-line screen keeps factor 1, a 2160-line one gets
  // 2160 / 1080 = 2.
  if (screenHeight <= kLargestUnscaled * kFullHdHeight) return 1.0;
  return double(screenHeight) / kFullHdHeight;
}

MonitorScale MonitorScale::ForScreen(const QScreen* screen) {
  if (!screen) return MonitorScale();
  return MonitorScale(FactorFor(screen->geometry().height(), screen->devicePixelRatio(),
                                !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")));
}

int MonitorScale::Pixels(int fullHdPixels) const {
  return static_cast<int>(std::lround(fullHdPixels * factor_));
}

int MonitorScale::FullHdPixels(int pixels) const {
  return static_cast<int>(std::lround(pixels / factor_));
}

QFont MonitorScale::Font(QFont font) const {
  // A font sized in points reports a pixel size of -1 and is returned unchanged.
  if (factor_ != 1.0 && font.pixelSize() > 0) font.setPixelSize(Pixels(font.pixelSize()));
  return font;
}
