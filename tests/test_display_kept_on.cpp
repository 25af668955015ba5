// While the monitor is shown the screen saver is held off and a resting mouse cursor disappears
// from it; both end when it hides. The effect on a real X server is checked end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "monitor/TTVMonitor.h"
#include "platform/ui/ScreenSaverInhibitor.h"

namespace {

class FixedSettings : public CycleSettings {
 public:
  bool EnkelReklame() const override { return false; }
  bool NooitReklame() const override { return true; }
  bool Internationaal() const override { return false; }
  int BrelloUpdatePosition() const override { return 1; }
  int BrelloPubUpdatePosition() const override { return 15; }
};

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

  FixedSettings settings;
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

}  // namespace
