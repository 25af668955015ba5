#pragma once

#include <QObject>
#include <QTimer>

// What the program tells the user service that started it (see UserService.h): that its windows
// are up, that it is alive, that it is ending. Each system has its own file:
// ServiceNotify_<system>.cpp (on Linux systemd's notification protocol, through libsystemd).
// Without a service (a program started by hand) every call does nothing.
namespace ServiceNotify {
void Ready();
void Stopping();
void Alive();
// The interval at which the manager wants to hear that the program is alive; 0 when it does not.
int WatchdogIntervalMs();
}  // namespace ServiceNotify

// Tells the manager, from the event loop of the thread it lives on, that the program is alive:
// three times per interval the manager asked for, so one late timer never trips it. The timer
// fires in every event loop, a modal box's included, so only a thread that no longer runs its
// events stops the notifications, and the manager then ends the program and starts it again.
class ServiceWatchdog : public QObject {
 public:
  explicit ServiceWatchdog(QObject* parent = nullptr);
  // Starts the notifications when the manager asked for them; false when it did not.
  bool Start();
  bool Running() const { return timer_.isActive(); }
  void Tick();

 private:
  QTimer timer_;
};
