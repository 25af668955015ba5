#include "platform/EndRequests.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <utility>

#include <windows.h>

namespace {

// Windows asks every top-level window whether the session may end (WM_QUERYENDSESSION) and then
// says that it ends (WM_ENDSESSION), after which it may end the process at any moment. The program
// takes the road of "Afsluiten" at the question: the message loop ends right after the answer and
// both settings files are written while Windows still waits for the other programs.
class SessionEndFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    Q_UNUSED(result);
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_QUERYENDSESSION && msg->message != WM_ENDSESSION) return false;
    if (msg->message == WM_ENDSESSION && msg->wParam == FALSE) return false;
    // Every top-level window hears it: the end is asked for once.
    if (!asked_ && callback) {
      asked_ = true;
      callback();
    }
    // Qt answers as well (yes, unless someone cancelled).
    return false;
  }

  std::function<void()> callback;

 private:
  bool asked_ = false;
};

SessionEndFilter* g_filter = nullptr;

}  // namespace

void InstallQuitOnEndRequests(std::function<void()> onRequest) {
  if (g_filter == nullptr) {
    // Lives as long as the process: the application object may still dispatch messages while it
    // is destroyed.
    g_filter = new SessionEndFilter;
    QCoreApplication::instance()->installNativeEventFilter(g_filter);
  }
  g_filter->callback = std::move(onRequest);
}

// Windows has no signal for a write beyond a limit: the write fails with its error code, which the
// file writes handle by keeping the old file.
void IgnoreFileSizeSignal() {}
