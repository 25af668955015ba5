/*
 * Starts and stops the screen-saver inhibitor and the cursor hider together on the window's show
 * and hide events, which still go on to the window.
 */
#include "monitor/DisplayKeptOn.h"

#include <QEvent>

DisplayKeptOn::DisplayKeptOn(QWidget& window) : CursorHider(window), window_(window) {
  window_.installEventFilter(this);
}

bool DisplayKeptOn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::Show) {
      Inhibitor.Start();
      CursorHider.Start();
    } else if (event->type() == QEvent::Hide) {
      Inhibitor.Stop();
      CursorHider.Stop();
    }
  }
  return QObject::eventFilter(watched, event);
}
