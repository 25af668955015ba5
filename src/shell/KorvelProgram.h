#pragma once

#include <memory>

#include "platform/ServiceNotify.h"
#include "shell/HoofdschermCycleSettings.h"
#include "ui/SingleInstanceChannel.h"

class THoofdscherm;
class TTVMonitor;
class TVMonitorStorage;

// The running program: its two windows, their settings files, the channel a second start hands
// over on and the service manager's watchdog, made and ended in one place. A signal to end (a
// log-out, the service stopping) takes the road of "Afsluiten", so the settings are written.
//
// Made: the main window (it reads KorvelTV.xml), then the monitor window, hidden, whose display
// cycle runs from then on, with the storage of its grid layout. Show() puts the main window on the
// screen, which starts its start-up timer, and the icon into the notification area. Ended: the
// monitor first, so that KorvelTVTitels.xml is written before KorvelTV.xml.
class KorvelProgram {
 public:
  KorvelProgram();
  ~KorvelProgram();
  KorvelProgram(const KorvelProgram&) = delete;
  KorvelProgram& operator=(const KorvelProgram&) = delete;

  // A second start in the program folder brings this copy to the front (the list when it shows).
  void ListenForSecondStarts(const QString& programFolder);
  // The main window and the icon; run as the service, ready once the message loop runs and then
  // alive for as long as it keeps running.
  void Show();

  THoofdscherm& MainWindow() { return *mainWindow_; }
  // Both settings files as the end writes them (KorvelTVTitels.xml first), while the windows are
  // still there; the end writes them again, unchanged.
  void WriteSettingsNow();
  TTVMonitor& Monitor() { return *monitor_; }

 private:
  HoofdschermCycleSettings cycleSettings_;
  std::unique_ptr<THoofdscherm> mainWindow_;
  std::unique_ptr<TTVMonitor> monitor_;
  std::unique_ptr<TVMonitorStorage> monitorStorage_;
  SingleInstanceChannel secondStarts_;
  ServiceWatchdog watchdog_;
};
