#include "platform/ui/ScreenSaverInhibitor.h"

#include <algorithm>

// What every system shares; the holds themselves are in ScreenSaverInhibitor_<system>.cpp.

namespace {
// Without a saver timeout the power saving may still blank the screen after some minutes; a reset
// every half minute stays well inside any such setting.
constexpr int kLongestIntervalMs = 30000;
}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent) : QObject(parent) {
  resetTimer_.setSingleShot(true);
  connect(&resetTimer_, &QTimer::timeout, this, &ScreenSaverInhibitor::ResetTimerTimer);
}

int ScreenSaverInhibitor::ResetIntervalMs(int timeoutSeconds) {
  if (timeoutSeconds <= 0) return kLongestIntervalMs;
  // A third of the timeout: a late timer tick still comes before the saver.
  return std::clamp(timeoutSeconds * 1000 / 3, 250, kLongestIntervalMs);
}

void ScreenSaverInhibitor::ShareWakeUp(int msToNextWakeUp) {
  // Made early by less than the gap between two wake-ups, the reset still comes well inside the
  // timeout: the interval is a third of it.
  if (!resetTimer_.isActive() || resetTimer_.remainingTime() >= msToNextWakeUp) return;
  ResetTimerTimer();
}
