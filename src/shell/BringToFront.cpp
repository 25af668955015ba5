#include "shell/BringToFront.h"

#include "monitor/TTVMonitor.h"
#include "shell/THoofdscherm.h"

void BringToFront() {
  if (TVMonitor && TVMonitor->isVisible()) {
    // Only the minimised state is dropped: the monitor keeps covering the work area as it did.
    if (TVMonitor->isMinimized())
      TVMonitor->setWindowState(TVMonitor->windowState() & ~Qt::WindowMinimized);
    TVMonitor->raise();
    TVMonitor->activateWindow();
    return;
  }
  // As a double click on the tray icon does.
  if (Hoofdscherm) Hoofdscherm->Details1Click();
}
