#include "platform/ui/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

namespace {

// The two inhibits a desktop session offers on its bus; their calls differ in name and arguments.
struct InhibitService {
  QString name;
  QString path;
  QString release;  // the method that ends an inhibit, given its cookie
};

const InhibitService& ServiceOf(ScreenSaverInhibitor::Method method) {
  // GNOME (on X11 and Wayland): Inhibit(app_id, toplevel_xid, reason, flags) with the flag for
  // the session's idle state, which is what blanks the screen.
  static const InhibitService gnome{QStringLiteral("org.gnome.SessionManager"),
                                    QStringLiteral("/org/gnome/SessionManager"),
                                    QStringLiteral("Uninhibit")};
  // The freedesktop screen-saver service: Inhibit(application, reason).
  static const InhibitService screenSaver{QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("UnInhibit")};
  return method == ScreenSaverInhibitor::Method::GnomeSession ? gnome : screenSaver;
}

constexpr uint kGnomeInhibitIdle = 8;
// The application as GNOME knows it: the name of its desktop entry (korvel-tv.desktop).
const QString kGnomeAppId = QStringLiteral("korvel-tv");
const QString kApplication = QStringLiteral("Korvel TV");
const QString kReason = QStringLiteral("The wall display shows the rides");
// A session bus that hangs must not hold up showing the monitor for long.
constexpr int kCallTimeoutMs = 2000;

// The bus to ask: the session's, or the one a test named. None without a usable bus.
std::optional<QDBusConnection> UsableBus(const QString& busName) {
  // Without a session bus address the bus library would try to start a bus of its own for the
  // display; a session that has one says so in the environment or in the runtime folder.
  if (busName.isEmpty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))
      return std::nullopt;
  }
  QDBusConnection bus =
      busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName);
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

}  // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor() { Stop(); }

void ScreenSaverInhibitor::Start() {
  if (held_) return;
  held_ = true;
  if (const std::optional<QDBusConnection> bus = UsableBus(busName_)) {
    for (const Method method : {Method::GnomeSession, Method::ScreenSaverService}) {
      if (InhibitOnBus(*bus, method)) {
        method_ = method;
        return;
      }
    }
  }
  int timeout = 0;
  if (ResetX11ScreenSaver(&timeout)) {
    method_ = Method::X11Reset;
    resetTimer_.start(ResetIntervalMs(timeout));
  }
}

void ScreenSaverInhibitor::Stop() {
  if (!held_) return;
  if (method_ == Method::GnomeSession || method_ == Method::ScreenSaverService) UninhibitOnBus();
  resetTimer_.stop();
  method_ = Method::None;
  held_ = false;
}

void ScreenSaverInhibitor::ResetTimerTimer() {
  if (!held_ || method_ != Method::X11Reset) return;
  int timeout = 0;
  ResetX11ScreenSaver(&timeout);
  resetTimer_.start(ResetIntervalMs(timeout));
}

bool ScreenSaverInhibitor::InhibitOnBus(const QDBusConnection& bus, Method method) {
  const InhibitService& service = ServiceOf(method);
  QDBusConnectionInterface* names = bus.interface();
  if (!names || !names->isServiceRegistered(service.name).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(service.name, service.path, service.name,
                                                     QStringLiteral("Inhibit"));
  if (method == Method::GnomeSession)
    call << kGnomeAppId << uint(0) << kReason << kGnomeInhibitIdle;
  else
    call << kApplication << kReason;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  cookie_ = reply.arguments().constFirst().toUInt();
  return true;
}

void ScreenSaverInhibitor::UninhibitOnBus() {
  const InhibitService& service = ServiceOf(method_);
  QDBusMessage call =
      QDBusMessage::createMethodCall(service.name, service.path, service.name, service.release);
  call << cookie_;
  // No answer is awaited: the monitor hides at once, and a lost release ends with our connection.
  (busName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName_)).send(call);
  cookie_ = 0;
}

bool ScreenSaverInhibitor::ResetX11ScreenSaver(int* timeoutSeconds) {
  if (x11Reset_) return x11Reset_(timeoutSeconds);
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
  xcb_get_screen_saver_reply_t* saver =
      xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
  *timeoutSeconds = saver ? saver->timeout : 0;
  std::free(saver);
  return true;
}
