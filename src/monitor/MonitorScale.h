#pragma once

#include <QFont>

class QScreen;

// How much larger than on a full-HD set (1920 x 1080) the monitor draws its fonts, rows, bar and
// pages. The sizes of the monitor are in pixels of a full-HD set, and so are the column widths of
// its layout file: they are turned into screen pixels on the way to the screen and back on the way
// out, so the file holds the same widths on every set.
//
// Where the desktop sets a scale of its own (a device pixel ratio above 1, or QT_SCALE_FACTOR,
// which also overrides this), Qt already scales and the factor is 1. Where it sets none and the
// screen is more than 1.5 times 1080 pixels tall (a 4K television), the factor is the screen's
// height over 1080, so the picture fills the set as on full HD.
class MonitorScale {
 public:
  MonitorScale() = default;
  explicit MonitorScale(double factor) : factor_(factor) {}

  // The factor for a screen of the given height in pixels.
  static double FactorFor(int screenHeight, double devicePixelRatio, bool desktopScaleSet);
  // The factor for the screen as Qt reports it, given the environment's QT_SCALE_FACTOR.
  static MonitorScale ForScreen(const QScreen* screen);

  double Factor() const { return factor_; }
  // Screen pixels for a size in full-HD pixels, and back.
  int Pixels(int fullHdPixels) const;
  int FullHdPixels(int pixels) const;
  // The font at the screen's size: its pixel size times the factor.
  QFont Font(QFont font) const;

  bool operator==(const MonitorScale& other) const { return factor_ == other.factor_; }

 private:
  double factor_ = 1.0;
};
