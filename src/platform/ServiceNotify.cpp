/*
 * Sends the alive notification from a repeating timer, which runs only while a watchdog interval
 * is set.
 */
#include "platform/ServiceNotify.h"

#include <algorithm>

ServiceWatchdog::ServiceWatchdog(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &ServiceWatchdog::Tick);
}

bool ServiceWatchdog::Start() {
  const int interval = ServiceNotify::WatchdogIntervalMs();
  if (interval <= 0) return false;
  timer_.start(std::max(1, interval / 3));
  // The timer first fires after a third of the interval, so one notification goes out at once.
  Tick();
  return true;
}

void ServiceWatchdog::Tick() { ServiceNotify::Alive(); }
