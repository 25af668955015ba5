// While the monitor is shown the screen saver is held off and a resting mouse cursor disappears
// from it; both end when it hides. The effect on a real X server is checked end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <atomic>

#include "monitor/TTVMonitor.h"
#include "platform/ui/ScreenSaverInhibitor.h"
#include "support/CycleSettingsStandIn.h"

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
    inhibitor.UseBusForTesting(QDBusConnection(QStringLiteral("no bus")));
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

// The desktop's screen-saver service as a session offers it, on a bus of the test's own.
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
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake_,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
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
};

TEST_F(SessionServiceTest, InhibitIsHeldThroughTheSessionServiceAndReleased) {
  ScreenSaverInhibitor inhibitor;
  inhibitor.UseBusForTesting(QDBusConnection::connectToBus(address_, QStringLiteral("client")));
  inhibitor.Start();
  EXPECT_EQ(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::SessionService);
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
  inhibitor.UseBusForTesting(QDBusConnection::connectToBus(address_, QStringLiteral("client")));
  inhibitor.Start();
  EXPECT_TRUE(inhibitor.Held());
  EXPECT_NE(inhibitor.CurrentMethod(), ScreenSaverInhibitor::Method::SessionService);
  EXPECT_EQ(fake_.inhibits, 0);
}

}  // namespace

#include "test_display_kept_on.moc"
