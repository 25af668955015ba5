#include "shell/BringToFront.h"

#include <QApplication>

#include "monitor/TTVMonitor.h"
#include "shell/THoofdscherm.h"

void BringToFront() {
  if (TVMonitor && TVMonitor->isVisible()) {
    // Only the minimised state is dropped: the monitor keeps covering the work area as it did.
    if (TVMonitor->isMinimized())
      TVMonitor->setWindowState(TVMonitor->windowState() & ~Qt::WindowMinimized);
    TVMonitor->raise();
    TVMonitor->activateWindow();
    KeepWaitingBoxInFront();
    return;
  }
  // As a double click on the tray icon does.
  if (Hoofdscherm) Hoofdscherm->Details1Click();
}

void KeepWaitingBoxInFront() {
  QWidget* box = QApplication::activeModalWidget();
  if (!box || box == TVMonitor) return;
  box->raise();
  box->activateWindow();
}
