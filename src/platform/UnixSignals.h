#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP end the program the normal way, settings written, instead of killing
// it. The signal handler itself only wakes the event loop; onSignal then runs on the thread that
// called this function (the user-interface thread), as any other event handler does.
// Calling it again replaces the callback. On platforms without these signals it does nothing.
void InstallQuitOnSignals(std::function<void()> onSignal);

// A write beyond the file-size limit then fails with EFBIG, which the file writes handle by
// keeping the old file, instead of ending the program halfway through its end.
void IgnoreFileSizeSignal();
