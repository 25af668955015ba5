#pragma once

#include <QSlider>

// A horizontal track bar with tick marks below it that shows its value in a tip below the thumb
// while the user drags it.
class TTrackBar : public QSlider {
  Q_OBJECT
 public:
  TTrackBar(int minimum, int maximum, int tickInterval, QWidget* parent = nullptr);

  // The tip's text while dragging; empty when no tip is shown.
  QString CurrentTip() const { return tip_; }

 protected:
  void sliderChange(SliderChange change) override;

 private:
  void ShowValueTip();
  QString tip_;
};
