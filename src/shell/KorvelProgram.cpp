#include "shell/KorvelProgram.h"

#include <QTimer>
#include <cstdio>

#include "monitor/TTVMonitor.h"
#include "platform/EndRequests.h"
#include "shell/BringToFront.h"
#include "shell/THoofdscherm.h"
#include "shell/TVMonitorStorage.h"

KorvelProgram::KorvelProgram() {
  mainWindow_ = std::make_unique<THoofdscherm>();
  Hoofdscherm = mainWindow_.get();
  monitor_ = std::make_unique<TTVMonitor>(cycleSettings_);
  TVMonitor = monitor_.get();
  monitorStorage_ = std::make_unique<TVMonitorStorage>(*monitor_);
  mainWindow_->MonitorMade();
  const auto endNormally = [this] {
    if (Hoofdscherm) Hoofdscherm->close();
    // The system may end the process soon after this returns (Windows, once the session's end has
    // been answered), before the message loop has ended: the files are written now as well.
    WriteSettingsNow();
  };
  InstallQuitOnEndRequests(endNormally);
  QObject::connect(&secondStarts_, &SingleInstanceChannel::showRequested, &BringToFront);
  // "KorvelTV --end" (the installer, before it replaces the files) ends this copy the same way.
  QObject::connect(&secondStarts_, &SingleInstanceChannel::endRequested, endNormally);
}

void KorvelProgram::ListenForSecondStarts(const QString& programFolder) {
  if (!secondStarts_.Listen(programFolder))
    std::fprintf(stderr, "KorvelTV: a second start cannot reach this copy: %s\n",
                 qPrintable(secondStarts_.ErrorString()));
}

void KorvelProgram::WriteSettingsNow() {
  monitorStorage_->WindowDestroyed();
  monitorStorage_->Storage().File().WriteFile();
  if (mainWindow_->JvFormStorage1) {
    mainWindow_->JvFormStorage1->WindowDestroyed();
    mainWindow_->JvFormStorage1->File().WriteFile();
  }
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
