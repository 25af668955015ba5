#pragma once

#include <functional>

// The system's requests to end the program other than the user's "Afsluiten": on Unix the signals
// SIGTERM, SIGINT and SIGHUP, on Windows the end of the user's session (log-off, shut-down). Each
// ends the program the normal way, settings written, instead of killing it. onRequest runs on the
// thread that called this function (the user-interface thread), as any other event handler does.
// Calling it again replaces the callback. Each system has its own file: EndRequests_<system>.cpp.
void InstallQuitOnEndRequests(std::function<void()> onRequest);

// Where the system signals a write beyond the file-size limit (Unix's SIGXFSZ), the write then
// fails with EFBIG instead, which the file writes handle by keeping the old file, rather than the
// program ending halfway through its end.
void IgnoreFileSizeSignal();
