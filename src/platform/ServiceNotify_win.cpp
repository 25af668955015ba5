#include "platform/ServiceNotify.h"

#include "platform/SupervisorEvents_win.h"
#include "platform/UserService.h"

// On Windows the service is the program's own log-on start (UserService_win.cpp). It watches the
// program's windows for a hang itself, so the program only tells it of a normal end.
namespace ServiceNotify {

void Ready() {}

void Stopping() {
  if (UserService::CurrentUnit().isEmpty()) return;
  HANDLE event =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, NormalEndEventName(GetCurrentProcessId()).c_str());
  if (event == nullptr) return;  // not started by a log-on start that waits for it
  SetEvent(event);
  CloseHandle(event);
}

void Alive() {}
int WatchdogIntervalMs() { return 0; }

}  // namespace ServiceNotify
