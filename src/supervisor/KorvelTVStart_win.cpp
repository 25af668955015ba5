// KorvelTVStart: the start of Korvel TV at log-on on Windows, which has no user service manager.
// The installer registers it in the user's Run key. It starts KorvelTV.exe from its own folder
// and stays with it: a program that crashed or was killed starts again after a pause that grows
// while it keeps failing; a program whose windows stopped answering for a minute (a frozen clock)
// is ended and started again; a normal end ("Afsluiten", the session's end, the end before an
// update) ends the supervisor too. It waits on the program's process and on a ten-second timer
// only, so it costs nothing while the program runs.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>
#include <vector>

#include <windows.h>

#include "common/LockHolder.h"
#include "common/ProgramFiles.h"
#include "common/ProgramFolder.h"
#include "common/SingleInstanceLock.h"
#include "platform/DetachedProgram.h"
#include "platform/SupervisorEvents_win.h"
#include "platform/UserService.h"
#include "platform/WindowsErrorText_win.h"
#include "supervisor/RestartPace.h"

namespace {

constexpr DWORD kCheckEveryMs = 5000;
constexpr UINT kAnswerWithinMs = 5000;
constexpr ULONGLONG kHungForMs = 60000;
// A supervisor that ends (the program's normal end) may still hold its lock for a moment when the
// updater starts the next one.
constexpr int kOtherSupervisorWaitMs = 3000;
constexpr UINT kHungEndStatus = 1;

void Say(const QString& text) {
  std::fprintf(stderr, "KorvelTVStart: %s\n", qPrintable(text));
  std::fflush(stderr);
}

struct WindowSearch {
  DWORD pid = 0;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid) search->windows.push_back(window);
  return TRUE;
}

// False only when the program has top-level windows and none of them answered: its
// user-interface thread has stopped. A program still starting, with no window yet, answers.
bool Answers(DWORD pid) {
  WindowSearch search;
  search.pid = pid;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  if (search.windows.empty()) return true;
  for (HWND window : search.windows) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWithinMs,
                            &result) != 0)
      return true;
  }
  return false;
}

QString FileNameOf(HANDLE process) {
  std::vector<wchar_t> name(32768);
  DWORD size = static_cast<DWORD>(name.size());
  if (!QueryFullProcessImageNameW(process, 0, name.data(), &size)) return QString();
  return QFileInfo(QString::fromWCharArray(name.data(), static_cast<qsizetype>(size))).fileName();
}

class Program {
 public:
  explicit Program(QString folder) : folder_(std::move(folder)) {}
  ~Program() { Forget(); }

  bool Start(QString* error) {
    Forget();
    const std::wstring file = NativePath(QDir(folder_).filePath(ProgramFileName()));
    std::wstring commandLine = L"\"" + file + L"\"";
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // The environment is this process's, which names the service (UserService).
    // Suspended until the event of its normal end is there, however quickly it ends.
    if (!CreateProcessW(file.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, NativePath(folder_).c_str(), &startup, &started)) {
      *error = WindowsErrorText(GetLastError());
      return false;
    }
    process_ = started.hProcess;
    pid_ = started.dwProcessId;
    MakeNormalEndEvent();
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    startedAt_ = GetTickCount64();
    return true;
  }

  // Watches a program this supervisor did not start: the copy that a start handed over to.
  bool Adopt(DWORD pid) {
    Forget();
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                           FALSE, pid);
    if (process_ == nullptr) return false;
    if (FileNameOf(process_).compare(ProgramFileName(), Qt::CaseInsensitive) != 0) {
      Forget();
      return false;
    }
    pid_ = pid;
    MakeNormalEndEvent();
    startedAt_ = GetTickCount64();
    return true;
  }

  // Waits until the program ends, ending it when its windows have not answered for a minute.
  // Returns its exit status.
  DWORD WaitForEnd() {
    ULONGLONG unansweredSince = 0;
    while (WaitForSingleObject(process_, kCheckEveryMs) == WAIT_TIMEOUT) {
      if (Answers(pid_)) {
        unansweredSince = 0;
        continue;
      }
      const ULONGLONG now = GetTickCount64();
      if (unansweredSince == 0) unansweredSince = now;
      if (now - unansweredSince < kHungForMs) continue;
      Say(QStringLiteral("%1 (process %2) has not answered for %3 s: ending it")
              .arg(ProgramFileName())
              .arg(pid_)
              .arg((now - unansweredSince) / 1000));
      TerminateProcess(process_, kHungEndStatus);
      WaitForSingleObject(process_, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    return status;
  }

  // Whether the program said it ends normally.
  bool EndedNormally() const {
    return normalEnd_ != nullptr && WaitForSingleObject(normalEnd_, 0) == WAIT_OBJECT_0;
  }

  DWORD pid() const { return pid_; }
  long long RanMs() const { return static_cast<long long>(GetTickCount64() - startedAt_); }

 private:
  void MakeNormalEndEvent() {
    normalEnd_ = CreateEventW(nullptr, TRUE, FALSE, NormalEndEventName(pid_).c_str());
  }

  void Forget() {
    if (process_ != nullptr) CloseHandle(process_);
    if (normalEnd_ != nullptr) CloseHandle(normalEnd_);
    process_ = nullptr;
    normalEnd_ = nullptr;
    pid_ = 0;
  }

  QString folder_;
  HANDLE process_ = nullptr;
  HANDLE normalEnd_ = nullptr;
  DWORD pid_ = 0;
  ULONGLONG startedAt_ = 0;
};

enum class End { Normal, HandedOver, Failed };

// Wine reports status 0 for a process killed from outside, as for one that returned 0: a normal
// end is one the program announced (SupervisorEvents_win.h). A start that found a copy running
// hands over to it and ends with 0 too: that copy holds the folder's lock then.
End HowItEnded(const Program& program, DWORD status, const QString& folder, qint64* runningCopy) {
  if (status != 0) return End::Failed;
  if (program.EndedNormally()) return End::Normal;
  const qint64 holder = LiveLockHolder(SingleInstanceLock::LockFilePath(folder));
  if (holder > 0 && holder != program.pid()) {
    *runningCopy = holder;
    return End::HandedOver;
  }
  return End::Failed;
}

void StartPlainCopy(const QString& folder) {
  DetachedProgram program;
  QString error;
  if (!program.Start(QDir(folder).filePath(ProgramFileName()), {}, folder, &error))
    Say(QStringLiteral("cannot start %1: %2").arg(ProgramFileName(), error));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QString folder = ProgramFolder();

  // One supervisor per program folder. A second one (a second log-on start, the installer's start
  // while one runs) starts the program the way a click does, which brings a running copy to the
  // front, and leaves the watching to the first.
  QLockFile own(QDir(folder).filePath(QStringLiteral("KorvelTVStart.lock")));
  own.setStaleLockTime(0);
  if (!own.tryLock(kOtherSupervisorWaitMs)) {
    StartPlainCopy(folder);
    return 0;
  }

  qputenv(UserService::kEnvironmentVariable, UserService::kWindowsUnit);
  HANDLE failed =
      CreateEventW(nullptr, TRUE, FALSE, ProgramFailedEventName(GetCurrentProcessId()).c_str());
  RestartPace pace;
  Program program(folder);
  bool watching = false;
  while (true) {
    QString error;
    if (!watching && !program.Start(&error)) {
      if (failed != nullptr) SetEvent(failed);
      const int pause = pace.PauseAfterRun(0);
      Say(QStringLiteral("cannot start %1: %2; trying again in %3 s")
              .arg(ProgramFileName(), error)
              .arg(pause / 1000));
      Sleep(static_cast<DWORD>(pause));
      continue;
    }
    const DWORD pid = program.pid();
    const DWORD status = program.WaitForEnd();
    qint64 runningCopy = 0;
    switch (HowItEnded(program, status, folder, &runningCopy)) {
      case End::Normal:
        return 0;
      case End::HandedOver:
        watching = program.Adopt(static_cast<DWORD>(runningCopy));
        if (!watching) return 0;  // not the program (the updater holds the lock for an update)
        continue;
      case End::Failed:
        break;
    }
    if (failed != nullptr) SetEvent(failed);
    const int pause = pace.PauseAfterRun(program.RanMs());
    Say(QStringLiteral("%1 (process %2) ended with status %3; starting it again in %4 s")
            .arg(ProgramFileName())
            .arg(pid)
            .arg(status)
            .arg(pause / 1000));
    watching = false;
    Sleep(static_cast<DWORD>(pause));
  }
}
