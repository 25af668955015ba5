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
  KorvelApplication app(argc, argv);
  IgnoreFileSizeSignal();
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
