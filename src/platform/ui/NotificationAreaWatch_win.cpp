#include "platform/ui/NotificationAreaWatch.h"

#include <QSystemTrayIcon>

// Windows always has a notification area. When Explorer starts again (or comes only after the
// program at log-on) it announces itself with the "TaskbarCreated" message, on which Qt's tray
// icon puts itself back: there is nothing to watch for.
NotificationAreaWatch::NotificationAreaWatch(QObject* parent) : QObject(parent) {}

NotificationAreaWatch::~NotificationAreaWatch() = default;

bool NotificationAreaWatch::DesktopHasOne() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void NotificationAreaWatch::Start() {}

bool NotificationAreaWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                              qintptr* result) {
  Q_UNUSED(eventType);
  Q_UNUSED(message);
  Q_UNUSED(result);
  return false;
}

void NotificationAreaWatch::Check() {}
