#include "platform/UserService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <windows.h>

#include "common/LockHolder.h"
#include "common/ProgramFiles.h"
#include "common/ProgramFolder.h"
#include "common/SingleInstanceLock.h"
#include "platform/DetachedProgram.h"
#include "platform/SupervisorEvents_win.h"
#include "platform/WindowsErrorText_win.h"

// Windows has no user service manager: the program's own log-on start, KorvelTVStart.exe in the
// program folder, stands in for one (started from the user's Run key). It holds the lock file
// "KorvelTVStart.lock" while it watches the program, which holds "KorvelTV.lock"; the requests
// below find both processes through those files.
namespace {

constexpr int kPollMs = 100;

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

QString SupervisorLockFile() {
  return QDir(ProgramFolder()).filePath(QStringLiteral("KorvelTVStart.lock"));
}

// Ends a process at once and waits up to timeoutMs for it to be gone.
bool EndProcess(qint64 pid, int timeoutMs, QString* error) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    if (!ProcessRuns(pid)) return true;
    return Fail(error,
                QStringLiteral("process %1: %2").arg(pid).arg(WindowsErrorText(GetLastError())));
  }
  TerminateProcess(process, 1);
  const bool ended =
      WaitForSingleObject(process, static_cast<DWORD>(qMax(0, timeoutMs))) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended || Fail(error, QStringLiteral("process %1 did not end").arg(pid));
}

}  // namespace

namespace UserService {

bool IsUnitName(const QString& unit) { return unit == QLatin1String(kWindowsUnit); }

QString CurrentUnit() {
  const QString unit = qEnvironmentVariable(kEnvironmentVariable);
  return IsUnitName(unit) ? unit : QString();
}

bool StartOutside(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, const QString& serviceUnit, QString* error) {
  if (!IsUnitName(serviceUnit))
    return Fail(error, QStringLiteral("\"%1\" is not the log-on start").arg(serviceUnit));
  // A Windows program outlives the one that started it, and the log-on start puts the program in
  // no job: a detached start is outside it already.
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingFolder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kEnvironmentVariable), serviceUnit);
  process.setProcessEnvironment(environment);
  if (!process.startDetached()) return Fail(error, process.errorString());
  return true;
}

bool Start(const QString& unit, int timeoutMs, QString* error) {
  if (!IsUnitName(unit))
    return Fail(error, QStringLiteral("\"%1\" is not the log-on start").arg(unit));
  const QDeadlineTimer deadline(timeoutMs);
  DetachedProgram supervisor;
  const QString folder = ProgramFolder();
  if (!supervisor.Start(QDir(folder).filePath(SupervisorFileName()), {}, folder, error))
    return false;
  // Running once the program holds its folder's lock; a supervisor that ended without that could
  // not start it, and one that says its program ended has seen the start fail.
  const DWORD supervisorPid = static_cast<DWORD>(supervisor.processId());
  HANDLE failed = nullptr;
  bool ok = false;
  while (!(ok = MainProcessId(unit) > 0)) {
    if (failed == nullptr)
      failed = OpenEventW(SYNCHRONIZE, FALSE, ProgramFailedEventName(supervisorPid).c_str());
    if (failed != nullptr && WaitForSingleObject(failed, 0) == WAIT_OBJECT_0) {
      Fail(error, ProgramFileName() + QStringLiteral(" ended before it was up"));
      break;
    }
    if (deadline.hasExpired()) {
      Fail(error, QStringLiteral("%1 did not start within %2 s")
                      .arg(ProgramFileName())
                      .arg(timeoutMs / 1000));
      break;
    }
    if (!ProcessRuns(supervisorPid) && LiveLockHolder(SupervisorLockFile()) <= 0) {
      Fail(error, SupervisorFileName() + QStringLiteral(" ended without starting it"));
      break;
    }
    QThread::msleep(kPollMs);
  }
  if (failed != nullptr) CloseHandle(failed);
  return ok;
}

bool Stop(const QString& unit, int timeoutMs, QString* error) {
  if (!IsUnitName(unit))
    return Fail(error, QStringLiteral("\"%1\" is not the log-on start").arg(unit));
  const QDeadlineTimer deadline(timeoutMs);
  // The supervisor first, so that it starts nothing again.
  if (!StopFolderWatcher(timeoutMs, error)) return false;
  const qint64 program = MainProcessId(unit);
  if (program > 0 &&
      !EndProcess(program, static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)), error))
    return false;
  return true;
}

bool StopFolderWatcher(int timeoutMs, QString* error) {
  const qint64 supervisor = LiveLockHolder(SupervisorLockFile());
  return supervisor <= 0 || EndProcess(supervisor, timeoutMs, error);
}

qint64 MainProcessId(const QString& unit) {
  if (!IsUnitName(unit)) return 0;
  return LiveLockHolder(SingleInstanceLock::LockFilePath(ProgramFolder()));
}

}  // namespace UserService
