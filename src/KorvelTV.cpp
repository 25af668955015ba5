// Start of the wall display: one copy per program folder, then the program (its windows and
// settings files, see KorvelProgram) until the message loop ends.
#include <cstdio>

#include <QStringList>

#include <QThreadPool>

#include "common/LeftOverTemporaries.h"
#include "common/ProgramFolder.h"
#include "common/SingleInstanceLock.h"
#include "platform/EndRequests.h"
#include "platform/ServiceNotify.h"
#include "platform/UserService.h"
#include "shell/KorvelProgram.h"
#include "shell/SettingsFiles.h"
#include "ui/KorvelApplication.h"
#include "ui/SingleInstanceChannel.h"
#include "updater/core/InterruptedInstall.h"
#include "updater/core/ReleaseArchive.h"

namespace {

// "KorvelTV --end": the running copy of this folder, if any, ends as after "Afsluiten" (settings
// written); this start waits until it has, then ends too, starting nothing. The installer uses it
// before it replaces the program's files. Status 0 when no copy runs any more.
int EndRunningCopy() {
  constexpr int kAnswerMs = 10000;
  constexpr int kEndMs = 60000;
  // The log-on start's watcher first, so that it starts nothing again (nor during its pause
  // after a crash).
  QString error;
  if (!UserService::StopFolderWatcher(kAnswerMs, &error))
    std::fprintf(stderr, "KorvelTV: cannot end the log-on start: %s\n", qPrintable(error));
  SingleInstanceLock lock(ProgramFolder());
  if (lock.TryLock() || !lock.HeldElsewhere()) return 0;
  if (!SingleInstanceChannel::AskRunningCopyToEnd(ProgramFolder(), kAnswerMs)) {
    std::fprintf(stderr, "KorvelTV: the running copy does not answer\n");
    return 1;
  }
  if (lock.LockWithin(kEndMs)) return 0;
  std::fprintf(stderr, "KorvelTV: the running copy did not end within %d s\n", kEndMs / 1000);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // On X11 Qt hands each painted frame over in shared memory and then waits for the server's
  // answer through its event thread: two more wake-ups for every tick of the clock, on a display
  // that runs for months. Sent over the connection instead, a second's change of the clock costs
  // one wake-up, and a full-screen repaint at a ride pass a few milliseconds more.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  KorvelApplication app(argc, argv);
  // Qt converts and scales large images on its shared thread pool, whose threads end after 30 s
  // without work and are started again at the next ride pass or page: kept, they wait without a
  // wake-up for as long as the program runs.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  IgnoreFileSizeSignal();
  // Hiding every window never ends the program; only closing the main window does.
  app.setQuitOnLastWindowClosed(false);
  if (QCoreApplication::arguments().mid(1) == QStringList{QStringLiteral("--end")})
    return EndRunningCopy();

  // One copy per program folder, decided before any window or settings file is touched. The lock
  // is held until the process ends; a second start hands over to the first and writes nothing.
  SingleInstanceLock instanceLock(ProgramFolder());
  switch (SingleInstanceChannel::TakeLockOrHandOver(instanceLock, ProgramFolder(), 10000)) {
    case SingleInstanceChannel::Start::HandedOver:
      // Started as the service while a copy runs: the service ends here without a failure.
      ServiceNotify::Ready();
      return 0;
    case SingleInstanceChannel::Start::NoAnswer: {
      std::fprintf(stderr,
                   "KorvelTV: another copy runs in this program folder and does not answer\n");
      QString why;
      if (SingleInstanceChannel::ChannelName(ProgramFolder(), &why).isEmpty())
        std::fprintf(stderr, "KorvelTV: no private folder for the hand-over socket: %s\n",
                     qPrintable(why));
      return 1;
    }
    case SingleInstanceChannel::Start::Run:
      if (!instanceLock.Locked())
        std::fprintf(stderr, "KorvelTV: no lock file (%s): a second copy is not prevented\n",
                     qPrintable(instanceLock.ErrorString()));
      // An update killed halfway is finished before any file is read; when that replaced this
      // program's file, the new one runs in place of this process.
      if (instanceLock.Locked()) {
        FinishInterruptedInstallAtStart(ProgramFolder());
        // What a kill during the last end's writes left of the settings files; with the lock
        // held no other copy can be writing them now.
        RemoveLeftOverTemporaries(ProgramFolder(), SettingsFilesWritten());
        // The program files an update renamed aside because they ran (Windows).
        RemoveAsideCopies(ProgramFolder(), ReleaseArchive::ReleaseFiles());
      }
      break;
  }

  KorvelProgram program;
  // A second start can reach only the holder of the lock.
  if (instanceLock.Locked()) program.ListenForSecondStarts(ProgramFolder());
  program.Show();
  const int status = app.exec();
  ServiceNotify::Stopping();
  return status;  // the program ends with this scope: both settings files are written
}
