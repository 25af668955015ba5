#include "ui/WaylandSession.h"

#include <QGuiApplication>

bool IsWaylandSession() {
  // "wayland", "wayland-egl", "wayland-brcm" and the like: one platform plugin per kind of buffer.
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
