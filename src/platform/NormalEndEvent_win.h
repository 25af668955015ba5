#pragma once

#include <string>

#include <windows.h>

// The event by which a program started by the log-on start (KorvelTVStart.exe) tells it that it
// ends normally. Wine reports status 0 for a process killed from outside, as for one that
// returned 0, so the status alone cannot tell a kill from "Afsluiten". The supervisor makes the
// event before the program runs; the program sets it as it ends (ServiceNotify::Stopping). The
// name holds the program's process id, in the session's own name space.
inline std::wstring NormalEndEventName(DWORD pid) {
  return L"Local\\KorvelTV-normal-end-" + std::to_wstring(pid);
}
