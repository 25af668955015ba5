// The program's side of the service manager's notification protocol, against a socket of the
// test's own that stands where the manager's would be.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ServiceNotify.h"
#include "platform/UserService.h"

namespace {

// A datagram socket like the manager's, and the environment a service is started with.
class FakeManager {
 public:
  explicit FakeManager(const QByteArray& watchdogMicroseconds) {
    path_ = QFile::encodeName(folder_.filePath(QStringLiteral("notify")));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.constData());
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    qputenv("NOTIFY_SOCKET", path_);
    if (!watchdogMicroseconds.isEmpty()) {
      qputenv("WATCHDOG_USEC", watchdogMicroseconds);
      qputenv("WATCHDOG_PID", QByteArray::number(::getpid()));
    }
  }
  ~FakeManager() {
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");
    if (fd_ >= 0) ::close(fd_);
  }
  bool Bound() const { return bound_; }

  // The next message, waiting up to timeoutMs while the event loop runs.
  QByteArray Next(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[512];
    do {
      const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
      if (size >= 0) return QByteArray(buffer, static_cast<qsizetype>(size));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (!deadline.hasExpired());
    return QByteArray();
  }

 private:
  QTemporaryDir folder_;
  QByteArray path_;
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace

TEST(ServiceNotify, TellsTheManagerItIsReadyAliveAndStopping) {
  FakeManager manager("300000");
  ASSERT_TRUE(manager.Bound());
  EXPECT_EQ(ServiceNotify::WatchdogIntervalMs(), 300);
  ServiceNotify::Ready();
  EXPECT_EQ(manager.Next(2000), "READY=1");
  ServiceWatchdog watchdog;
  ASSERT_TRUE(watchdog.Start());
  // One at once, then from the event loop's timer, a third of the interval apart.
  EXPECT_EQ(manager.Next(2000), "WATCHDOG=1");
  EXPECT_EQ(manager.Next(2000), "WATCHDOG=1");
  EXPECT_EQ(manager.Next(2000), "WATCHDOG=1");
  ServiceNotify::Stopping();
  // Notifications of the watchdog may still be on their way.
  QByteArray message = manager.Next(2000);
  while (message == "WATCHDOG=1") message = manager.Next(2000);
  EXPECT_EQ(message, "STOPPING=1");
}

TEST(ServiceNotify, WithoutAWatchdogNothingIsStarted) {
  FakeManager manager("");
  EXPECT_EQ(ServiceNotify::WatchdogIntervalMs(), 0);
  ServiceWatchdog watchdog;
  EXPECT_FALSE(watchdog.Start());
  EXPECT_FALSE(watchdog.Running());
}

TEST(ServiceNotify, AWatchdogMeantForAnotherProcessIsNotOurs) {
  FakeManager manager("300000");
  qputenv("WATCHDOG_PID", QByteArray::number(::getpid() + 1));
  EXPECT_EQ(ServiceNotify::WatchdogIntervalMs(), 0);
}

TEST(ServiceNotify, WithoutAManagerEveryCallDoesNothing) {
  qunsetenv("NOTIFY_SOCKET");
  ServiceNotify::Ready();
  ServiceNotify::Alive();
  EXPECT_FALSE(ServiceWatchdog().Start());
}

TEST(UserService, OnlyAPlainServiceNameNamesTheService) {
  struct Case {
    const char* value;
    bool service;
  };
  const Case cases[] = {
      {"korvel-tv.service", true},
      {"korvel-tv@tv1.service", true},
      {"", false},
      {"korvel-tv", false},
      {"korvel-tv.timer", false},
      {"--user.service", false},
      {"a b.service", false},
      {"../x.service", false},
      {"x.service\n", false},
      {"x.service;rm.service", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    qputenv(UserService::kEnvironmentVariable, c.value);
    EXPECT_EQ(!UserService::CurrentUnit().isEmpty(), c.service);
  }
  qunsetenv(UserService::kEnvironmentVariable);
  EXPECT_TRUE(UserService::CurrentUnit().isEmpty());
}
