#pragma once

#include <QObject>
#include <QWidget>

#include "monitor/IdleCursorHider.h"
#include "platform/ui/ScreenSaverInhibitor.h"

// While its window is shown, the display stays on and a resting mouse cursor disappears from it;
// both end when the window is hidden (or minimised). Follows the window's own show and hide
// events, so every way of showing it counts.
class DisplayKeptOn : public QObject {
  Q_OBJECT
 public:
  explicit DisplayKeptOn(QWidget& window);

  ScreenSaverInhibitor Inhibitor;
  IdleCursorHider CursorHider;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
};
