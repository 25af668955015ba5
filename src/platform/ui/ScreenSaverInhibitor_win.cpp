#include "platform/ui/ScreenSaverInhibitor.h"

#include <windows.h>

// The display stays on, and the screen saver off, for as long as the thread that asked says so:
// the user-interface thread, which starts and stops the hold. Windows drops it when the process
// ends.
ScreenSaverInhibitor::~ScreenSaverInhibitor() { Stop(); }

void ScreenSaverInhibitor::Start() {
  if (held_) return;
  held_ = true;
  if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) != 0)
    method_ = Method::ExecutionState;
}

void ScreenSaverInhibitor::Stop() {
  if (!held_) return;
  if (method_ == Method::ExecutionState) SetThreadExecutionState(ES_CONTINUOUS);
  method_ = Method::None;
  held_ = false;
}

// Nothing to reset on Windows: the hold lasts until it is released.
void ScreenSaverInhibitor::ResetTimerTimer() {}
