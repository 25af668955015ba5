#pragma once

#include <string>

#include <windows.h>

// The events between the log-on start (KorvelTVStart.exe) and the programs around it, named in
// the session's own name space.

// Set by a program the log-on start started as it ends normally (ServiceNotify::Stopping). Wine
// reports status 0 for a process killed from outside, as for one that returned 0, so the status
// alone cannot tell a kill from "Afsluiten". The supervisor makes it before the program runs; the
// name holds the program's process id.
inline std::wstring NormalEndEventName(DWORD programPid) {
  return L"Local\\KorvelTV-normal-end-" + std::to_wstring(programPid);
}

// Set by the log-on start when a program it started ended otherwise: the updater, waiting for a
// new version to come up, learns of a start that failed without waiting for its deadline (as a
// service manager reports a start that failed). The name holds the supervisor's process id.
inline std::wstring ProgramFailedEventName(DWORD supervisorPid) {
  return L"Local\\KorvelTVStart-program-failed-" + std::to_wstring(supervisorPid);
}
