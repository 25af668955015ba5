#include "shell/KorvelProgram.h"

#include <QTimer>

#include "monitor/TTVMonitor.h"
#include "shell/THoofdscherm.h"
#include "shell/TVMonitorStorage.h"

KorvelProgram::KorvelProgram() {
  mainWindow_ = std::make_unique<THoofdscherm>();
  Hoofdscherm = mainWindow_.get();
  monitor_ = std::make_unique<TTVMonitor>(cycleSettings_);
  TVMonitor = monitor_.get();
  monitorStorage_ = std::make_unique<TVMonitorStorage>(*monitor_);
  mainWindow_->MonitorMade();
}

KorvelProgram::~KorvelProgram() {
  monitorStorage_->WindowDestroyed();
  monitor_.reset();
  monitorStorage_.reset();  // writes the layout file
  mainWindow_.reset();      // writes the settings file
}

void KorvelProgram::Show() {
  mainWindow_->show();
  mainWindow_->CreateTrayIcon();
  QTimer::singleShot(0, &watchdog_, [this] {
    ServiceNotify::Ready();
    watchdog_.Start();
  });
}
