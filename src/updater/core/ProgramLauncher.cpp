#include "updater/core/ProgramLauncher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include "platform/DetachedProgram.h"
#include "platform/UserService.h"

namespace {

// A service that says it is ready has shown its windows; a slow PC may take a while for that,
// and the manager gives up on its own after its start timeout.
constexpr int kServiceStartMs = 120000;
constexpr int kServiceStopMs = 60000;

}  // namespace

ProgramLauncher::ProgramLauncher(QString programFolder, QString serviceUnit)
    : folder_(std::move(programFolder)), service_(std::move(serviceUnit)) {}

QString ProgramLauncher::Description() const {
  return UnderService() ? QStringLiteral("the service ") + service_ : QStringLiteral("the program");
}

bool ProgramLauncher::Start(QString* error) {
  if (UnderService()) return UserService::Start(service_, kServiceStartMs, error);
  DetachedProgram program;
  return program.Start(QDir(folder_).filePath(ProgramFileName()), {}, folder_, error);
}

bool ProgramLauncher::StartAndWatch(int watchMs, QString* how) {
  if (!UnderService()) {
    DetachedProgram program;
    if (!program.Start(QDir(folder_).filePath(ProgramFileName()), {}, folder_, how)) {
      *how = QStringLiteral("cannot start it: ") + *how;
      return false;
    }
    return !program.EndedWithin(watchMs, how);
  }
  QString error;
  if (!UserService::Start(service_, kServiceStartMs, &error)) {
    *how = QStringLiteral("the service did not start: ") + error;
    return false;
  }
  // The manager starts a program that crashed again under a new process id: watching the first
  // one shows a crash that a restart would hide.
  const qint64 pid = UserService::MainProcessId(service_);
  if (pid <= 0) {
    *how = QStringLiteral("the service has no running program");
    return false;
  }
  const QDeadlineTimer deadline(watchMs);
  while (!deadline.hasExpired()) {
    if (!ProcessRuns(pid)) {
      *how = QStringLiteral("process %1 of the service ended").arg(pid);
      return false;
    }
    QThread::msleep(100);
  }
  if (ProcessRuns(pid)) return true;
  *how = QStringLiteral("process %1 of the service ended").arg(pid);
  return false;
}

void ProgramLauncher::StopRestarts(QString* error) {
  if (UnderService()) UserService::Stop(service_, kServiceStopMs, error);
}
