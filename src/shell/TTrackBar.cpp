/*
 * Sets up a horizontal slider whose value tip follows the thumb: moves and value changes lead to
 * ShowValueTip, and releasing the thumb clears and hides the tip.
 */
#include "shell/TTrackBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

TTrackBar::TTrackBar(int minimum, int maximum, int tickInterval, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
  setRange(minimum, maximum);
  setValue(minimum);
  setSingleStep(1);  // arrow keys
  setPageStep(2);    // page keys
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(tickInterval);
  setTracking(true);
  connect(this, &QSlider::sliderMoved, this, [this] { ShowValueTip(); });
  connect(this, &QSlider::sliderReleased, this, [this] {
    tip_.clear();
    QToolTip::hideText();
  });
}

void TTrackBar::sliderChange(SliderChange change) {
  QSlider::sliderChange(change);
  // The isSliderDown test keeps a setValue from code or an arrow key from popping up a tip.
  if (change == SliderValueChange && isSliderDown()) ShowValueTip();
}

void TTrackBar::ShowValueTip() {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  tip_ = QString::number(value());
  // Anchored at the thumb's centre and the widget's bottom edge.
  QToolTip::showText(mapToGlobal(QPoint(handle.center().x(), height())), tip_, this);
}
