// Start of the wall display: one copy per program folder, then the program (its windows and
// settings files, see KorvelProgram) until the message loop ends.
#include <cstdio>

#include <QThreadPool>

#include "common/LeftOverTemporaries.h"
#include "common/ProgramFolder.h"
#include "common/SingleInstanceLock.h"
#include "platform/EndRequests.h"
#include "platform/ServiceNotify.h"
#include "shell/KorvelProgram.h"
#include "shell/SettingsFiles.h"
#include "ui/KorvelApplication.h"
#include "ui/SingleInstanceChannel.h"
#include "updater/core/InterruptedInstall.h"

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
