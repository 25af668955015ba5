#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QDBusConnection;

// Keeps the screen saver and the display's power saving off while held: a wall display must not
// blank between rides. The session's own inhibit on D-Bus comes first, as that is the one way on
// Wayland and the session drops it if we die: GNOME's session manager (an inhibit of the idle
// state), else the freedesktop screen-saver service (KDE Plasma, Xfce and others). Without either,
// on X11 it resets the X server's screen-saver timer well inside its timeout, which counts as
// activity for the power saving too. On Windows it asks the system to keep the display on for the
// user-interface thread (SetThreadExecutionState). Each system has its own file:
// ScreenSaverInhibitor_<system>.cpp.
class ScreenSaverInhibitor : public QObject {
  Q_OBJECT
 public:
  enum class Method { None, GnomeSession, ScreenSaverService, X11Reset, ExecutionState };

  explicit ScreenSaverInhibitor(QObject* parent = nullptr);
  ~ScreenSaverInhibitor() override;  // releases a hold

  void Start();
  void Stop();
  bool Held() const { return held_; }
  Method CurrentMethod() const { return method_; }

  // The reset timer's handler: resets the X screen saver and sets the next reset by the server's
  // current timeout (a user may change it while the display runs).
  void ResetTimerTimer();
  // Another timer has woken the process and wakes it again in the given time: a reset that falls
  // due before then is made now, so that it costs no wake-up of its own.
  void ShareWakeUp(int msToNextWakeUp);
  // Time between resets for an X screen-saver timeout in seconds (0: the saver is off, but the
  // power saving may still be on).
  static int ResetIntervalMs(int timeoutSeconds);

  // Tests hand in a private bus (the name of a QDBusConnection they made) instead of the
  // session's.
  void UseBusForTesting(const QString& connectionName) { busName_ = connectionName; }
  // Tests hand in an X server of their own: the reset and the saver timeout it reports.
  using X11Reset = std::function<bool(int* timeoutSeconds)>;
  void UseX11ResetForTesting(X11Reset reset) { x11Reset_ = std::move(reset); }

 private:
  bool InhibitOnBus(const QDBusConnection& bus, Method method);
  void UninhibitOnBus();
  bool ResetX11ScreenSaver(int* timeoutSeconds);

  QTimer resetTimer_;
  bool held_ = false;
  Method method_ = Method::None;
  uint cookie_ = 0;
  QString busName_;
  X11Reset x11Reset_;
};
