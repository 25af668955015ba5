#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>

#include "platform/EndRequests.h"

namespace {

// Waits on the event loop, never by sleeping, until the callback ran or the deadline passed.
bool ProcessEventsUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return done();
}

TEST(EndRequests, EachEndSignalRunsTheCallbackOnTheEventLoop) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    int calls = 0;
    InstallQuitOnEndRequests([&] { ++calls; });
    ASSERT_EQ(std::raise(signalNumber), 0);
    // The handler only wakes the loop; nothing runs inside the signal handler itself.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return calls > 0; })) << "signal " << signalNumber;
    EXPECT_EQ(calls, 1);
  }
  InstallQuitOnEndRequests({});
}

TEST(EndRequests, SignalsArrivingTogetherRunTheCallbackAtLeastOnce) {
  int calls = 0;
  InstallQuitOnEndRequests([&] { ++calls; });
  for (int i = 0; i < 1000; ++i) std::raise(SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([&] { return calls > 0; }));
  InstallQuitOnEndRequests({});
}

}  // namespace
