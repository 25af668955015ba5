// While the monitor is shown the screen saver is held off and a resting mouse cursor disappears
// from it; both end when it hides. The session's inhibits on D-Bus are checked against stand-ins on
// a private bus; the effect on a real X server is checked end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

#include "monitor/TTVMonitor.h"
#include "platform/ui/ScreenSaverInhibitor.h"
#include "support/CycleSettingsStandIn.h"
#include "support/EventWait.h"

namespace {

class DisplayKeptOnTest : public ::testing::Test {
 protected:
  DisplayKeptOnTest() : monitor(settings) {
    monitor.Cycle.Timer1.stop();
    monitor.Cycle.Inter.stop();
    monitor.setGeometry(0, 0, 1920, 1080);
  }

  // A move of the mouse over a widget of the monitor, to a global position.
  void MoveMouse(QWidget& widget, QPointF global) {
    QMouseEvent move(QEvent::MouseMove, widget.mapFromGlobal(global), global, Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
  }

  Qt::CursorShape Shape(const QWidget& widget) { return widget.cursor().shape(); }

  RidesOnlySettings settings;
  TTVMonitor monitor;
};

TEST_F(DisplayKeptOnTest, ScreenSaverIsHeldOffWhileTheMonitorIsShown) {
  EXPECT_FALSE(monitor.KeptOn.Inhibitor.Held());
  monitor.show();
  EXPECT_TRUE(monitor.KeptOn.Inhibitor.Held());
  monitor.hide();
  EXPECT_FALSE(monitor.KeptOn.Inhibitor.Held());
  monitor.show();
  EXPECT_TRUE(monitor.KeptOn.Inhibitor.Held());
}

TEST_F(DisplayKeptOnTest, RestingCursorDisappearsAndComesBackWhenTheMouseMoves) {
  monitor.show();
  QWidget& page = *monitor.BrelloPub.viewport();
  const Qt::CursorShape pageShape = Shape(page);  // the text view has a cursor of its own
  EXPECT_NE(Shape(monitor), Qt::BlankCursor);
  EXPECT_FALSE(monitor.KeptOn.CursorHider.CursorHidden());

  monitor.KeptOn.CursorHider.IdleTimerTimer();
  EXPECT_TRUE(monitor.KeptOn.CursorHider.CursorHidden());
  EXPECT_EQ(Shape(monitor), Qt::BlankCursor);
  EXPECT_EQ(Shape(*monitor.DBGrid1.viewport()), Qt::BlankCursor);
  EXPECT_EQ(Shape(page), Qt::BlankCursor);

  const QPointF elsewhere = QCursor::pos() + QPointF(40, 30);
  MoveMouse(*monitor.DBGrid1.viewport(), elsewhere);
  EXPECT_FALSE(monitor.KeptOn.CursorHider.CursorHidden());
  EXPECT_EQ(Shape(monitor), Qt::ArrowCursor);
  EXPECT_EQ(Shape(page), pageShape);

  // Hidden again after the next quiet spell; a move event at the same spot (Qt sends those when
  // the grid and the page take turns under a resting mouse) leaves it hidden.
  monitor.KeptOn.CursorHider.IdleTimerTimer();
  MoveMouse(monitor, elsewhere);
  EXPECT_TRUE(monitor.KeptOn.CursorHider.CursorHidden());
  EXPECT_EQ(Shape(monitor), Qt::BlankCursor);
}

TEST_F(DisplayKeptOnTest, HidingTheMonitorBringsTheCursorBackAndStopsTheTimer) {
  monitor.show();
  monitor.KeptOn.CursorHider.IdleTimerTimer();
  ASSERT_EQ(Shape(monitor), Qt::BlankCursor);
  monitor.hide();
  EXPECT_FALSE(monitor.KeptOn.CursorHider.CursorHidden());
  EXPECT_EQ(Shape(monitor), Qt::ArrowCursor);
  // A late tick while hidden changes nothing.
  monitor.KeptOn.CursorHider.IdleTimerTimer();
  EXPECT_EQ(Shape(monitor), Qt::ArrowCursor);
}

TEST(ScreenSaverInhibitor, ResetsComeWellInsideTheTimeout) {
  struct Case {
    int timeoutSeconds;
    int intervalMs;
  };
  for (const Case& c : {Case{0, 30000}, Case{3, 1000}, Case{1, 333}, Case{60, 20000},
                        Case{600, 30000}, Case{-1, 30000}}) {
    SCOPED_TRACE(c.timeoutSeconds);
    EXPECT_EQ(ScreenSaverInhibitor::ResetIntervalMs(c.timeoutSeconds), c.intervalMs);
  }
}

// With the X server's reset, a reset due before the next wake-up of the process is made at that
// wake-up rather than at one of its own.
TEST(ScreenSaverInhibitor, ResetDueBeforeTheNextWakeUpIsMadeNow) {
  struct Case {
    int timeoutSeconds;  // the reset interval is a third of it, at most 30 s
    int nextWakeUpMs;
    bool resetNow;
  };
  for (const Case& c :
       {Case{1, 998, true}, Case{1, 100, false}, Case{600, 998, false}, Case{0, 998, false}}) {
    SCOPED_TRACE(::testing::Message() << c.timeoutSeconds << " s, " << c.nextWakeUpMs << " ms");
    ScreenSaverInhibitor inhibitor;
    inhibitor.UseBusForTesting(QStringLiteral("no bus"));
    int resets = 0;
    inhibitor.UseX11ResetForTesting([&](int* timeoutSeconds) {
      ++resets;
      *timeoutSeconds = c.timeoutSeconds;
      return true;
    });
    inhibitor.Start();
    ASSERT_EQ(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::X11Reset);
    ASSERT_EQ(resets, 1);
    inhibitor.ShareWakeUp(c.nextWakeUpMs);
    EXPECT_EQ(resets, c.resetNow ? 2 : 1);
    // Nothing is reset once the hold has ended.
    inhibitor.Stop();
    inhibitor.ShareWakeUp(c.nextWakeUpMs);
    EXPECT_EQ(resets, c.resetNow ? 2 : 1);
  }
}

// GNOME's session manager as far as inhibits go: it records every call and hands out a new
// cookie for each inhibit.
class FakeGnomeSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
 public:
  struct Call {
    QString appId;
    uint toplevelXid;
    QString reason;
    uint flags;
    uint cookie;
  };
  std::vector<Call> Inhibits() const {
    const std::lock_guard lock(mutex_);
    return inhibits_;
  }
  std::vector<uint> Released() const {
    const std::lock_guard lock(mutex_);
    return released_;
  }

 public Q_SLOTS:
  uint Inhibit(const QString& app_id, uint toplevel_xid, const QString& reason, uint flags) {
    const std::lock_guard lock(mutex_);
    inhibits_.push_back({app_id, toplevel_xid, reason, flags, 0x51D0u + uint(inhibits_.size())});
    return inhibits_.back().cookie;
  }
  void Uninhibit(uint inhibit_cookie) {
    const std::lock_guard lock(mutex_);
    released_.push_back(inhibit_cookie);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> inhibits_;
  std::vector<uint> released_;
};

// The freedesktop screen-saver service as a session offers it, on a bus of the test's own.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  static constexpr uint Cookie = 4711;
  std::atomic<int> inhibits{0};
  std::atomic<uint> released{0};

 public Q_SLOTS:
  uint Inhibit(const QString& application, const QString& reason) {
    if (!application.isEmpty() && !reason.isEmpty()) ++inhibits;
    return Cookie;
  }
  void UnInhibit(uint cookie) { released = cookie; }
};

class SessionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
    while (!bus_.canReadLine())
      ASSERT_TRUE(bus_.waitForReadyRead(20000)) << "no private bus (dbus-daemon)";
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    // The service answers from a thread of its own: the inhibitor's call blocks this one.
    serviceThread_.start();
    fake_.moveToThread(&serviceThread_);
    gnome_.moveToThread(&serviceThread_);
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake_,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  }
  // GNOME's session manager beside the screen-saver service, as a GNOME session has both.
  void OfferGnomeSession() {
    QDBusConnection service(QStringLiteral("service"));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/SessionManager"), &gnome_,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.SessionManager")));
  }
  QDBusConnection Client() {
    return QDBusConnection::connectToBus(address_, QStringLiteral("client"));
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    serviceThread_.quit();
    serviceThread_.wait();
    bus_.kill();
    bus_.waitForFinished(20000);
  }

  QProcess bus_;
  QString address_;
  QThread serviceThread_;
  FakeScreenSaver fake_;
  FakeGnomeSession gnome_;
};

TEST_F(SessionServiceTest, InhibitIsHeldThroughTheSessionServiceAndReleased) {
  ScreenSaverInhibitor inhibitor;
  inhibitor.UseBusForTesting(
      QDBusConnection::connectToBus(address_, QStringLiteral("client")).name());
  inhibitor.Start();
  EXPECT_EQ(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::ScreenSaverService);
  EXPECT_EQ(fake_.inhibits, 1);
  inhibitor.Start();  // already held: no second inhibit
  EXPECT_EQ(fake_.inhibits, 1);

  inhibitor.Stop();
  EXPECT_FALSE(inhibitor.Held());
  const QDeadlineTimer deadline(20000);
  while (fake_.released != FakeScreenSaver::Cookie && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(fake_.released, FakeScreenSaver::Cookie);
}

TEST_F(SessionServiceTest, BusWithoutTheServiceFallsBack) {
  // Released with an answer awaited, so the bus knows it before the inhibitor asks.
  ASSERT_TRUE(QDBusConnection(QStringLiteral("service"))
                  .unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
  ScreenSaverInhibitor inhibitor;
  inhibitor.UseBusForTesting(
      QDBusConnection::connectToBus(address_, QStringLiteral("client")).name());
  inhibitor.Start();
  EXPECT_TRUE(inhibitor.Held());
  EXPECT_NE(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::ScreenSaverService);
  EXPECT_EQ(fake_.inhibits, 0);
}

// On GNOME (the Wayland session of Debian 12 included) the session manager's inhibit of the idle
// state keeps the screen on: asked when the monitor shows, released with its cookie when it
// closes, and asked anew at the next showing.
TEST_F(SessionServiceTest, GnomeSessionIsAskedFirstWithTheIdleFlag) {
  OfferGnomeSession();
  RidesOnlySettings settings;
  TTVMonitor monitor(settings);
  monitor.Cycle.Timer1.stop();
  monitor.Cycle.Inter.stop();
  monitor.KeptOn.Inhibitor.UseBusForTesting(Client().name());

  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    monitor.show();
    EXPECT_EQ(monitor.KeptOn.Inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::GnomeSession);
    const std::vector<FakeGnomeSession::Call> inhibits = gnome_.Inhibits();
    ASSERT_EQ(inhibits.size(), size_t(showing + 1));
    const FakeGnomeSession::Call& asked = inhibits.back();
    EXPECT_EQ(asked.appId, QStringLiteral("korvel-tv"));
    EXPECT_EQ(asked.toplevelXid, 0u);
    EXPECT_FALSE(asked.reason.isEmpty());
    EXPECT_EQ(asked.flags, 8u);  // idle only: logging out and suspending stay possible
    EXPECT_EQ(fake_.inhibits, 0);

    monitor.close();
    EXPECT_FALSE(monitor.KeptOn.Inhibitor.Held());
    ASSERT_TRUE(WaitFor([&] { return gnome_.Released().size() == size_t(showing + 1); }, 20000));
    EXPECT_EQ(gnome_.Released().back(), asked.cookie);
  }
}

// KDE Plasma and others offer only the freedesktop service: the monitor holds its inhibit there.
TEST_F(SessionServiceTest, ScreenSaverServiceWhenGnomeSessionIsAbsent) {
  RidesOnlySettings settings;
  TTVMonitor monitor(settings);
  monitor.Cycle.Timer1.stop();
  monitor.Cycle.Inter.stop();
  monitor.KeptOn.Inhibitor.UseBusForTesting(Client().name());
  monitor.show();
  EXPECT_EQ(monitor.KeptOn.Inhibitor.CurrentMethod(),
            ScreenSaverInhibitor::Method::ScreenSaverService);
  EXPECT_EQ(fake_.inhibits, 1);
  EXPECT_TRUE(gnome_.Inhibits().empty());
  monitor.close();
  ASSERT_TRUE(WaitFor([&] { return fake_.released == FakeScreenSaver::Cookie; }, 20000));
}

// A bus that goes away while the inhibit is held (the session's bus restarted): the release
// finds no one and nothing else happens; the next showing goes on without a bus.
TEST_F(SessionServiceTest, BusGoneWhileHeldBreaksNothing) {
  OfferGnomeSession();
  ScreenSaverInhibitor inhibitor;
  inhibitor.UseBusForTesting(Client().name());
  inhibitor.Start();
  ASSERT_EQ(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::GnomeSession);
  bus_.kill();
  bus_.waitForFinished(20000);
  ASSERT_TRUE(
      WaitFor([] { return !QDBusConnection(QStringLiteral("client")).isConnected(); }, 20000));
  inhibitor.Stop();
  EXPECT_FALSE(inhibitor.Held());
  inhibitor.Start();
  EXPECT_TRUE(inhibitor.Held());
  EXPECT_NE(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::GnomeSession);
  inhibitor.Stop();
}

// No session bus at all: no address in the environment and none in the runtime folder (a bare X
// session, a service started without the session's environment), or a connection that never came
// up. The monitor still shows and hides; only the X server's reset (not under the test's
// offscreen platform) is left.
TEST(ScreenSaverInhibitor, NothingBreaksWithoutABus) {
  const QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  for (const bool brokenConnection : {false, true}) {
    SCOPED_TRACE(brokenConnection ? "connection that never came up" : "no bus in the session");
    RidesOnlySettings settings;
    TTVMonitor monitor(settings);
    monitor.Cycle.Timer1.stop();
    monitor.Cycle.Inter.stop();
    if (brokenConnection)
      monitor.KeptOn.Inhibitor.UseBusForTesting(
          QDBusConnection::connectToBus(
              QStringLiteral("unix:path=") + runtime.path() + QStringLiteral("/no-bus"),
              QStringLiteral("nowhere"))
              .name());
    monitor.show();
    EXPECT_TRUE(monitor.isVisible());
    EXPECT_TRUE(monitor.KeptOn.Inhibitor.Held());
    EXPECT_EQ(monitor.KeptOn.Inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::None);
    monitor.close();
    EXPECT_FALSE(monitor.KeptOn.Inhibitor.Held());
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
  if (address.isNull())
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  if (runtimeDir.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
}

}  // namespace

#include "test_display_kept_on.moc"
