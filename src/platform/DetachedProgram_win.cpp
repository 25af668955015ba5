#include "platform/DetachedProgram.h"

#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <windows.h>

#include "platform/WindowsErrorText_win.h"

namespace {

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool DetachedProgram::Start(const QString& program, const QStringList& arguments,
                            const QString& workingFolder, QString* error) {
  pid_ = -1;
  // Qt quotes the arguments for the program's command line as Windows' own parser reads them, and
  // starts it without a console, outside this program's job.
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingFolder);
  if (!process.startDetached(&pid_)) {
    pid_ = -1;
    return Fail(error, process.errorString());
  }
  return true;
}

bool DetachedProgram::EndedWithin(int timeoutMs, QString* exitText) {
  if (pid_ <= 0) return false;
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid_));
  if (process == nullptr) {
    // Gone already: Windows forgets a process's id once it has ended and nobody holds it.
    if (GetLastError() != ERROR_INVALID_PARAMETER) return false;
    if (exitText != nullptr) *exitText = QStringLiteral("ended at once");
    pid_ = -1;
    return true;
  }
  const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(qMax(0, timeoutMs)));
  DWORD code = 0;
  const bool ended = waited == WAIT_OBJECT_0;
  if (ended && exitText != nullptr) {
    *exitText = GetExitCodeProcess(process, &code) ? QStringLiteral("exit status %1").arg(code)
                                                   : QStringLiteral("unknown status");
  }
  CloseHandle(process);
  if (ended) pid_ = -1;
  return ended;
}

bool ProcessRuns(qint64 pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Access denied: there, but another user's.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

bool ReplaceThisProcess(const QString& programFile, QString* error) {
  // Windows cannot run another program in a process: the new program starts with this one's
  // command line as the system gave it, and this one ends at once, before it has shown anything
  // or written a file. Its lock on the program folder ends with it, and the new program waits
  // for that.
  const std::wstring application = NativePath(programFile);
  std::wstring commandLine = GetCommandLineW();
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const std::wstring folder = NativePath(QDir::currentPath());
  if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started))
    return Fail(error, WindowsErrorText(GetLastError()));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::fflush(nullptr);
  std::_Exit(0);
}

void KillThisProcess() {
  TerminateProcess(GetCurrentProcess(), 9);
  std::abort();
}
