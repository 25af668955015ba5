/*
 * Checks that work given to RunAfterFirstFrame runs once from the event loop, after the window's
 * first paint or at the latest time if none comes, and never once the window is deleted.
 */
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/AfterFirstFrame.h"
#include "support/EventWait.h"

namespace {

class PaintedWindow : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// One hour in milliseconds, far beyond the 10000 ms wait, so only a paint can start the work
// before the test gives up.
constexpr int kNever = 60 * 60 * 1000;

TEST(AfterFirstFrame, RunsOnceWhenTheWindowHasBeenPainted) {
  PaintedWindow window;
  window.resize(200, 100);
  window.show();
  int runs = 0;
  int paintsBeforeRun = -1;
  RunAfterFirstFrame(
      &window,
      [&] {
        ++runs;
        paintsBeforeRun = window.paints;
      },
      kNever);
  EXPECT_EQ(runs, 0);  // not from within the call
  ASSERT_TRUE(WaitFor([&] { return runs > 0; }, 10000));
  EXPECT_GE(paintsBeforeRun, 1);

  window.hide();
  window.show();  // a second exposure runs nothing more
  window.update();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstFrame, RunsAtTheLatestTimeWhenNoFrameComes) {
  QWidget window;  // never shown, so never painted
  int runs = 0;
  RunAfterFirstFrame(
      &window, [&] { ++runs; }, 0);
  ASSERT_TRUE(WaitFor([&] { return runs > 0; }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstFrame, WorkIsDroppedWithTheWindow) {
  int runs = 0;
  auto* window = new QWidget;
  RunAfterFirstFrame(
      window, [&] { ++runs; }, 0);
  // No events are processed before this, so the work, due after 0 ms, has had no turn of the event
  // loop yet.
  delete window;
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

}  // namespace
