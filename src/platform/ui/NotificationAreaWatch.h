#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>

class QDBusServiceWatcher;

// Whether the desktop has a notification area, and word when one comes up after the program has
// started (at log-in the panel may be ready only after the program is). Nothing is polled: on X11
// a notification area that takes over the tray selection announces itself to every client with a
// MANAGER message on the root window; on the session bus a StatusNotifierWatcher takes its name
// and a panel registers with it as a host.
class NotificationAreaWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit NotificationAreaWatch(QObject* parent = nullptr);
  ~NotificationAreaWatch() override;

  // The desktop's answer, unless a test has given one (SetAnswerForTests).
  bool Present() const;
  // From now on Present() answers this, whatever the desktop says; std::nullopt: the desktop again.
  // Tests of what the program does without a notification area need one desktop that has none,
  // where Windows always says it has one.
  static void SetAnswerForTests(std::optional<bool> answer);
  // Watches until the first notification area comes up: appeared() is then emitted, once.
  void Start();
  bool Watching() const { return watching_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void appeared();

 private:
  // On Linux asks the X server and the session bus, not Qt: Qt decides once per process whether
  // the bus has a notification area, so its tray icon must not be made, nor asked about, before
  // one is.
  bool DesktopHasOne() const;
  Q_SLOT void Check();
  bool X11TrayPresent() const;
  bool StatusNotifierHostPresent() const;
  void SelectRootStructureEvents();

  bool watching_ = false;
  std::uint32_t managerAtom_ = 0;  // X atoms; 0 where there is no X11 connection
  std::uint32_t trayAtom_ = 0;
  QDBusServiceWatcher* busWatcher_ = nullptr;
};
