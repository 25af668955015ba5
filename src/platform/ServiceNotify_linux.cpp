#include "platform/ServiceNotify.h"

#include <systemd/sd-daemon.h>

#include <limits>

namespace {
void Notify(const char* state) {
  // Keeps NOTIFY_SOCKET in the environment: the watchdog goes on notifying for the program's life.
  sd_notify(0, state);
}
}  // namespace

namespace ServiceNotify {

void Ready() { Notify("READY=1"); }
void Stopping() { Notify("STOPPING=1"); }
void Alive() { Notify("WATCHDOG=1"); }

int WatchdogIntervalMs() {
  uint64_t microseconds = 0;
  if (sd_watchdog_enabled(0, &microseconds) <= 0 || microseconds == 0) return 0;
  const uint64_t milliseconds = microseconds / 1000;
  if (milliseconds == 0) return 1;
  return milliseconds > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(milliseconds);
}

}  // namespace ServiceNotify
