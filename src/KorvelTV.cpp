// Start-up of the wall display: the main window first (so it is the application's main window),
// then the monitor window, hidden, whose display cycle runs from that moment on.
#include <memory>

#include "monitor/TTVMonitor.h"
#include "platform/UnixSignals.h"
#include "platform/ui/KorvelApplication.h"
#include "shell/HoofdschermCycleSettings.h"
#include "shell/THoofdscherm.h"
#include "shell/TVMonitorStorage.h"

int main(int argc, char** argv) {
  // On X11 Qt hands each painted frame over in shared memory and then waits for the server's
  // answer through its event thread: two more wake-ups for every tick of the clock, on a display
  // that runs for months. Sent over the connection instead, a second's change of the clock costs
  // one wake-up, and a full-screen repaint at a ride pass a few milliseconds more.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  KorvelApplication app(argc, argv);
  // Hiding every window never ends the program; only closing the main window does.
  app.setQuitOnLastWindowClosed(false);

  HoofdschermCycleSettings cycleSettings;
  Hoofdscherm = new THoofdscherm;
  TVMonitor = new TTVMonitor(cycleSettings);
  auto monitorStorage = std::make_unique<TVMonitorStorage>(*TVMonitor);

  // A normal end by signal takes the same road as "Afsluiten", so the settings are written.
  InstallQuitOnSignals([] {
    if (Hoofdscherm) Hoofdscherm->close();
  });

  Hoofdscherm->show();
  const int status = app.exec();

  // The monitor goes first, so its layout file is written before the settings file.
  monitorStorage->WindowDestroyed();
  delete TVMonitor;
  TVMonitor = nullptr;
  monitorStorage.reset();  // writes the layout file
  delete Hoofdscherm;
  Hoofdscherm = nullptr;
  return status;
}
