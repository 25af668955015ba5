#include "platform/ServiceNotify.h"

// Windows has no user service that a program tells of its state (UserService_win.cpp): the
// program runs as started, and there is nobody to tell.
namespace ServiceNotify {

void Ready() {}
void Stopping() {}
void Alive() {}
int WatchdogIntervalMs() { return 0; }

}  // namespace ServiceNotify
