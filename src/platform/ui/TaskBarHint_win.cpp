#include "platform/ui/TaskBarHint.h"

#include <QWidget>

#include <windows.h>

// A tool window is left out of the task bar and of Alt+Tab. The style is set on the native window,
// which Qt makes at the first showing, so it is set again at every showing.
void KeepOutOfTaskBar(QWidget& window) {
  HWND handle = reinterpret_cast<HWND>(window.winId());
  const LONG_PTR style = GetWindowLongPtrW(handle, GWL_EXSTYLE);
  const LONG_PTR wanted = (style | WS_EX_TOOLWINDOW) & ~LONG_PTR(WS_EX_APPWINDOW);
  if (wanted != style) SetWindowLongPtrW(handle, GWL_EXSTYLE, wanted);
}
