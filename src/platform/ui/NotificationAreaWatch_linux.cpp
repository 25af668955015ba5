/*
 * Looks for a notification area in two places, the owner of the X11 tray selection and a
 * StatusNotifier host on the session bus, and waits for one to come up. Start() hooks into both;
 * their signals carry no verdict but lead to Check(), which asks again through Present(), unhooks
 * and emits appeared(). Start() itself does not ask, so a caller that needs to know about an area
 * already there calls Present(). The atoms interned at construction serve both the query and the
 * event filter.
 */
#include "platform/ui/NotificationAreaWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kCallTimeoutMs = 2000;

// Without a session bus address the bus library would try to start a bus of its own for the
// display; a session that has one says so in the environment or in the runtime folder.
bool SessionBusExpected() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// xcb hands out replies allocated with malloc, which the caller must release with free, not
// delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const QByteArray& name) {
  // The 0 (only_if_exists) has the server create an atom nobody has used yet, so a tray that
  // starts later is still recognised by the same number. Waiting for the reply costs a round trip
  // to the server.
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The screen Qt shows its windows on: the one DISPLAY names (":0.1" is screen 1).
int ScreenNumber() {
  const QByteArray display = qgetenv("DISPLAY");
  const int colon = display.lastIndexOf(':');
  // Searched from the colon on, so that dots in a host name do not count. ":0.1" has its colon at
  // 0 and its dot at 2, which leaves "1"; ":0" has no dot and gives screen 0.
  const int dot = display.indexOf('.', colon + 1);
  if (colon < 0 || dot < 0) return 0;
  bool ok = false;
  const int number = display.mid(dot + 1).toInt(&ok);
  return ok ? number : 0;
}
}  // namespace

NotificationAreaWatch::NotificationAreaWatch(QObject* parent) : QObject(parent) {
  if (xcb_connection_t* connection = X11Connection()) {
    managerAtom_ = InternAtom(connection, "MANAGER");
    trayAtom_ = InternAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber()));
  }
}

NotificationAreaWatch::~NotificationAreaWatch() {
  if (watching_ && qApp) qApp->removeNativeEventFilter(this);
}

bool NotificationAreaWatch::DesktopHasOne() const {
  // The X11 question goes first as it is one short round trip; the bus, whose call may block for
  // up to kCallTimeoutMs, is asked only when that finds nothing.
  return X11TrayPresent() || StatusNotifierHostPresent();
}

bool NotificationAreaWatch::X11TrayPresent() const {
  xcb_connection_t* connection = X11Connection();
  if (!connection || trayAtom_ == XCB_ATOM_NONE) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, trayAtom_),
                                    nullptr));
  // A running tray holds the selection through a window of its own; no owner means no tray on this
  // screen.
  return owner && owner->owner != XCB_WINDOW_NONE;
}

bool NotificationAreaWatch::StatusNotifierHostPresent() const {
  if (!SessionBusExpected()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* names = bus.interface();
  // Asked before the call below, because a method call to an absent name can make the bus try to
  // start that service.
  if (!names || !names->isServiceRegistered(kWatcherService).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  // The watcher alone shows no icons: only a registered host, such as a panel, makes this a
  // notification area.
  call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

void NotificationAreaWatch::Start() {
  if (watching_) return;
  watching_ = true;
  // The MANAGER message comes with the root window's structure events, which Qt's own X11 support
  // selects already; every event passes the native event filters.
  if (managerAtom_ != 0 && qApp) {
    qApp->installNativeEventFilter(this);
    SelectRootStructureEvents();
  }
  if (SessionBusExpected()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      // Covers a watcher that takes its name after Start(). If it has no host yet, Check() finds
      // nothing and the watch goes on.
      busWatcher_ = new QDBusServiceWatcher(kWatcherService, bus,
                                            QDBusServiceWatcher::WatchForRegistration, this);
      connect(busWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
              &NotificationAreaWatch::Check);
      // Covers the later moment, when a panel registers with a watcher that is already running.
      bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(Check()));
    }
  }
}

void NotificationAreaWatch::SelectRootStructureEvents() {
  // Should a Qt version not select them, they are added to what it selects: an event mask is one
  // per connection and window, so Qt's own choice is read and kept.
  xcb_connection_t* connection = X11Connection();
  if (!connection) return;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Each step moves one screen on and lowers rem, so a screen number beyond the last one ends with
  // rem at 0 and nothing is selected.
  for (int i = ScreenNumber(); i > 0 && screens.rem > 0; --i) xcb_screen_next(&screens);
  if (screens.rem == 0) return;
  const xcb_window_t root = screens.data->root;
  const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root),
                                      nullptr));
  if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) return;
  const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  // xcb only buffers the request; without the flush it might not reach the server until something
  // else is sent.
  xcb_flush(connection);
}

void NotificationAreaWatch::Check() {
  // Several signals may arrive for one area, and queued calls may still be pending after the first
  // success; the flag lets just one of them through to appeared(). While no area is found,
  // everything stays hooked up.
  if (!watching_ || !Present()) return;
  watching_ = false;
  if (qApp) qApp->removeNativeEventFilter(this);
  if (busWatcher_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(kWatcherService, kWatcherPath, kWatcherService,
                   QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(Check()));
    delete busWatcher_;
    busWatcher_ = nullptr;
  }
  Q_EMIT appeared();
}

bool NotificationAreaWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                              qintptr* result) {
  Q_UNUSED(result);
  if (!watching_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, as MANAGER messages are: 161 & 0x7f gives 33,
  // the client message type. Compared unmasked, they would be missed.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  // In a MANAGER message the second data word names the selection taken over, so managers of other
  // selections, or of another screen's tray, are passed by.
  if (client->type == managerAtom_ && client->format == 32 && client->data.data32[1] == trayAtom_) {
    // Qt's own X11 support reads the event too; the icon is made once this event is handled.
    QMetaObject::invokeMethod(this, &NotificationAreaWatch::Check, Qt::QueuedConnection);
  }
  // False on every path, so that the event goes on to the other filters and to Qt.
  return false;
}
