// Start-up of the wall display: the main window first (so it is the application's main window);
// once its first frame is on the screen, the monitor window, hidden, whose display cycle runs from
// that moment on, and the tray icon.
#include <cstdio>
#include <memory>

#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include "monitor/TTVMonitor.h"
#include "platform/LeftOverTemporaries.h"
#include "platform/ProgramFolder.h"
#include "platform/ServiceNotify.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UnixSignals.h"
#include "platform/ui/AfterFirstFrame.h"
#include "platform/ui/KorvelApplication.h"
#include "platform/ui/SingleInstanceChannel.h"
#include "platform/ui/StartUpPreparation.h"
#include "shell/BringToFront.h"
#include "shell/HoofdschermCycleSettings.h"
#include "shell/SettingsFiles.h"
#include "shell/THoofdscherm.h"
#include "shell/TVMonitorStorage.h"
#include "updater/core/InterruptedInstall.h"

namespace {
// The monitor window and the tray icon are made this long after the main window is shown at the
// latest, should its first frame not come sooner.
constexpr int kLatestAfterStartMs = 500;
}  // namespace

int main(int argc, char** argv) {
  // On X11 Qt hands each painted frame over in shared memory and then waits for the server's
  // answer through its event thread: two more wake-ups for every tick of the clock, on a display
  // that runs for months. Sent over the connection instead, a second's change of the clock costs
  // one wake-up, and a full-screen repaint at a ride pass a few milliseconds more.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // The font configuration is read on the second processor while the application object
  // connects to the display, and the main window's picture is drawn there while the window is
  // built.
  StartUpPreparation preparation(THoofdscherm::PictureSize());
  KorvelApplication app(argc, argv);
  // A thread still painting when the application object goes (a second start that hands over
  // ends at once) would start Qt's thread pool after the application stopped it: the process
  // then aborts at its end.
  const auto endPreparation = qScopeGuard([&preparation] { preparation.End(); });
  preparation.ApplicationMade();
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
  SingleInstanceChannel instanceChannel;

  HoofdschermCycleSettings cycleSettings;
  Hoofdscherm = new THoofdscherm([&preparation] { return preparation.TakePicture(); });
  std::unique_ptr<TVMonitorStorage> monitorStorage;

  // A normal end by signal takes the same road as "Afsluiten", so the settings are written.
  InstallQuitOnSignals([] {
    if (Hoofdscherm) Hoofdscherm->close();
  });

  QObject::connect(&instanceChannel, &SingleInstanceChannel::showRequested, &BringToFront);
  if (instanceLock.Locked() && !instanceChannel.Listen(ProgramFolder()))
    std::fprintf(stderr, "KorvelTV: a second start cannot reach this copy: %s\n",
                 qPrintable(instanceChannel.ErrorString()));

  Hoofdscherm->show();
  // Neither is needed to show the main window: they are made once it is on the screen (within
  // half a second in any case, well before the monitor's first showing at a start with
  // "AutoBrello").
  RunAfterFirstFrame(
      Hoofdscherm,
      [&cycleSettings, &monitorStorage] {
        TVMonitor = new TTVMonitor(cycleSettings);
        monitorStorage = std::make_unique<TVMonitorStorage>(*TVMonitor);
        Hoofdscherm->MonitorMade();
        Hoofdscherm->CreateTrayIcon();
      },
      kLatestAfterStartMs);
  // Run as the systemd user service: ready once the event loop runs, then alive for as long as
  // it keeps running.
  ServiceWatchdog watchdog;
  QTimer::singleShot(0, &watchdog, [&watchdog] {
    ServiceNotify::Ready();
    watchdog.Start();
  });
  const int status = app.exec();
  ServiceNotify::Stopping();

  // The monitor goes first, so its layout file is written before the settings file.
  if (monitorStorage) monitorStorage->WindowDestroyed();
  delete TVMonitor;
  TVMonitor = nullptr;
  monitorStorage.reset();  // writes the layout file
  delete Hoofdscherm;
  Hoofdscherm = nullptr;
  return status;
}
