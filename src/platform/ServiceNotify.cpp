/*
 * Reports the program's state to systemd; built without KORVEL_HAVE_SYSTEMD, the messages do
 * nothing and no watchdog starts. ServiceWatchdog::Start reads the time limit and lets a repeating
 * timer send Alive, so the messages stop when the event loop is blocked.
 */
#include "platform/ServiceNotify.h"

#ifdef KORVEL_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

#include <algorithm>
#include <limits>

namespace {
void Notify([[maybe_unused]] const char* state) {
#ifdef KORVEL_HAVE_SYSTEMD
  // Keeps NOTIFY_SOCKET in the environment: the watchdog goes on notifying for the program's life.
  sd_notify(0, state);
#endif
}
}  // namespace

namespace ServiceNotify {

void Ready() { Notify("READY=1"); }
void Stopping() { Notify("STOPPING=1"); }
void Alive() { Notify("WATCHDOG=1"); }

int WatchdogIntervalMs() {
#ifdef KORVEL_HAVE_SYSTEMD
  uint64_t microseconds = 0;
  if (sd_watchdog_enabled(0, &microseconds) <= 0 || microseconds == 0) return 0;
  const uint64_t milliseconds = microseconds / 1000;
  // A limit below one millisecond becomes 1, since 0 means no watchdog.
  if (milliseconds == 0) return 1;
  return milliseconds > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(milliseconds);
#else
  return 0;
#endif
}

}  // namespace ServiceNotify

ServiceWatchdog::ServiceWatchdog(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &ServiceWatchdog::Tick);
}

bool ServiceWatchdog::Start() {
  const int interval = ServiceNotify::WatchdogIntervalMs();
  if (interval <= 0) return false;
  // A third of the limit leaves room for late ticks: 30000 ms gives 10000, while 2 ms divides to 0
  // and is raised to 1.
  timer_.start(std::max(1, interval / 3));
  Tick();
  return true;
}

void ServiceWatchdog::Tick() { ServiceNotify::Alive(); }
