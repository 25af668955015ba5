// One copy per program folder: the lock on the folder's lock file, and the hand-over channel over
// which a second start asks the running copy to come to the front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <future>

#include "platform/SingleInstanceLock.h"
#include "platform/ui/SingleInstanceChannel.h"

namespace {

using Start = SingleInstanceChannel::Start;

// Runs a blocking call on its own thread while this thread's event loop serves the channel.
template <typename Call>
auto WhileServing(Call call) {
  auto result = std::async(std::launch::async, call);
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return result.get();
}

// A runtime folder of the test's own, so that channel names never meet those of other runs.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime_); }

  QTemporaryDir folder_;
  QTemporaryDir runtime_;
  QByteArray oldRuntime_;
};

TEST_F(SingleInstance, SecondLockOnTheSameFolderIsRefused) {
  SingleInstanceLock first(folder_.path());
  SingleInstanceLock second(folder_.path());
  ASSERT_TRUE(first.TryLock());
  EXPECT_TRUE(first.Locked());
  EXPECT_TRUE(QFile::exists(folder_.path() + QStringLiteral("/KorvelTV.lock")));
  // flock belongs to the open file: a second open in the same process is refused too.
  EXPECT_FALSE(second.TryLock());
  EXPECT_TRUE(second.HeldElsewhere());
  EXPECT_FALSE(second.Locked());
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
  EXPECT_FALSE(second.HeldElsewhere());
}

TEST_F(SingleInstance, LockOfAnotherFolderIsIndependent) {
  QTemporaryDir other;
  SingleInstanceLock first(folder_.path());
  SingleInstanceLock second(other.path());
  EXPECT_TRUE(first.TryLock());
  EXPECT_TRUE(second.TryLock());
}

TEST_F(SingleInstance, FolderWithoutLockFileIsNotHeldElsewhere) {
  SingleInstanceLock lock(folder_.path() + QStringLiteral("/missing/folder"));
  EXPECT_FALSE(lock.TryLock());
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_FALSE(lock.ErrorString().isEmpty());
  // Nothing can keep a second copy out, so the program runs rather than refusing to start.
  EXPECT_EQ(SingleInstanceChannel::TakeLockOrHandOver(lock, folder_.path() + "/missing/folder", 0),
            Start::Run);
}

TEST_F(SingleInstance, LockOfAKilledProcessIsReleasedByTheKernel) {
  const QString path = SingleInstanceLock::LockFilePath(folder_.path());
  QProcess holder;
  holder.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import fcntl, os, sys, time\n"
                               "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)\n"
                               "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                               "print('held', flush=True)\n"
                               "time.sleep(300)\n"),
                path});
  while (!holder.canReadLine())
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << "lock holder did not start";
  ASSERT_EQ(holder.readLine(), QByteArray("held\n"));

  SingleInstanceLock lock(folder_.path());
  EXPECT_FALSE(lock.TryLock());
  EXPECT_TRUE(lock.HeldElsewhere());

  holder.kill();  // SIGKILL: the holder gets no chance to unlock
  ASSERT_TRUE(holder.waitForFinished(20000));
  EXPECT_TRUE(lock.LockWithin(20000));
}

TEST_F(SingleInstance, ChannelNameDependsOnTheFolderAndLiesInTheRuntimeFolder) {
  QTemporaryDir other;
  const QString name = SingleInstanceChannel::ChannelName(folder_.path());
  EXPECT_TRUE(name.startsWith(runtime_.path() + QStringLiteral("/KorvelTV-")))
      << name.toStdString();
  EXPECT_EQ(SingleInstanceChannel::ChannelName(folder_.path() + QStringLiteral("/")), name);
  EXPECT_EQ(SingleInstanceChannel::ChannelName(folder_.path() + QStringLiteral("/KorvelTV/..")),
            name);
  EXPECT_NE(SingleInstanceChannel::ChannelName(other.path()), name);
}

TEST_F(SingleInstance, SecondStartHandsOverToTheRunningCopy) {
  SingleInstanceLock running(folder_.path());
  ASSERT_TRUE(running.TryLock());
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });

  SingleInstanceLock second(folder_.path());
  const QString folder = folder_.path();
  EXPECT_EQ(WhileServing(
                [&] { return SingleInstanceChannel::TakeLockOrHandOver(second, folder, 10000); }),
            Start::HandedOver);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(second.Locked());
}

TEST_F(SingleInstance, CopyOfAnotherFolderDoesNotAnswer) {
  QTemporaryDir other;
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(other.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  const QString folder = folder_.path();
  EXPECT_FALSE(
      WhileServing([&] { return SingleInstanceChannel::AskRunningCopyToShow(folder, 2000); }));
  EXPECT_EQ(shown, 0);
}

TEST_F(SingleInstance, LockHolderThatDoesNotAnswerLetsTheStartEnd) {
  SingleInstanceLock running(folder_.path());
  ASSERT_TRUE(running.TryLock());
  SingleInstanceLock second(folder_.path());
  EXPECT_EQ(SingleInstanceChannel::TakeLockOrHandOver(second, folder_.path(), 300),
            Start::NoAnswer);
}

TEST_F(SingleInstance, FreeLockIsTakenWithoutAsking) {
  SingleInstanceLock lock(folder_.path());
  EXPECT_EQ(SingleInstanceChannel::TakeLockOrHandOver(lock, folder_.path(), 0), Start::Run);
  EXPECT_TRUE(lock.Locked());
}

TEST_F(SingleInstance, SocketLeftByAKilledCopyIsReplaced) {
  const QString name = SingleInstanceChannel::ChannelName(folder_.path());
  {
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  const QString folder = folder_.path();
  EXPECT_TRUE(
      WhileServing([&] { return SingleInstanceChannel::AskRunningCopyToShow(folder, 5000); }));
  EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstance, ChannelIsOpenToItsUserOnly) {
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  const QFile::Permissions permissions = QFileInfo(channel.ServerName()).permissions();
  EXPECT_FALSE(permissions &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

TEST_F(SingleInstance, OtherRequestsAreRefused) {
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  const QString name = channel.ServerName();
  const QByteArray answer = WhileServing([&] {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000)) return QByteArray("no connection");
    socket.write("quit\n");
    socket.waitForBytesWritten(5000);
    socket.waitForDisconnected(5000);
    return socket.readAll();
  });
  EXPECT_EQ(answer, QByteArray());
  EXPECT_EQ(shown, 0);
}

}  // namespace
