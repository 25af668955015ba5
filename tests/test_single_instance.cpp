// One copy per program folder: the lock on the folder's lock file, and the hand-over channel over
// which a second start asks the running copy to come to the front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <future>

#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PeerCredentials.h"
#include "platform/PrivateRuntimeFolder.h"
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

// A runtime folder of the test's own, so that channel names never meet those of other runs, and
// a temporary folder of its own for the fallback folder.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    ASSERT_TRUE(temp_.isValid());
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    oldTemp_ = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qputenv("TMPDIR", temp_.path().toUtf8());
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
    if (oldTemp_.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", oldTemp_);
  }

  QTemporaryDir folder_;
  QTemporaryDir runtime_;
  QTemporaryDir temp_;
  QByteArray oldRuntime_;
  QByteArray oldTemp_;
};

int Mode(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// Another user for the tests that run as root; the kernel knows no name for it.
constexpr uid_t kOtherUser = 65534;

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

// A request may come in pieces; a line longer than any request is dropped unanswered.
TEST_F(SingleInstance, RequestInPiecesIsAnsweredAndOverlongOneIsNot) {
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  const QString name = channel.ServerName();
  const auto ask = [&](const QList<QByteArray>& pieces) {
    return WhileServing([&] {
      QLocalSocket socket;
      socket.connectToServer(name);
      if (!socket.waitForConnected(5000)) return QByteArray("no connection");
      for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.waitForBytesWritten(5000);
        QThread::msleep(50);  // lets the piece arrive on its own
      }
      socket.waitForDisconnected(5000);
      return socket.readAll();
    });
  };
  EXPECT_EQ(ask({"sh", "ow", "\n"}), QByteArray("shown\n"));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ask({QByteArray(100, 's')}), QByteArray());
  EXPECT_EQ(ask({"show\nshow\n"}), QByteArray());
  EXPECT_EQ(shown, 1);
}

// A folder is private only as a real folder of ours with mode 0700 exactly; any other is refused
// as it is found, never changed.
TEST_F(SingleInstance, PrivateFolderIsRefusedUnlessOursWithMode700) {
  struct Case {
    const char* label;
    int mode;           // a folder with this mode, or
    bool link = false;  // a link to a private folder, or
    bool file = false;  // a regular file
    bool otherOwner = false;
  } cases[] = {
      {"mode 700", 0700},   {"mode 755", 0755},          {"mode 777", 0777},
      {"mode 711", 0711},   {"mode 600", 0600},          {"sticky", 01700},
      {"link", 0700, true}, {"file", 0600, false, true}, {"owner", 0700, false, false, true},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && ::geteuid() != 0) continue;
    QTemporaryDir base;
    const QString path = base.filePath(QStringLiteral("f"));
    const QByteArray name = QFile::encodeName(path);
    if (c.link) {
      ASSERT_EQ(::mkdir(QFile::encodeName(base.filePath(QStringLiteral("real"))).constData(), 0700),
                0);
      ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("real")), path));
    } else if (c.file) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
      ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
      ASSERT_EQ(::chmod(name.constData(), static_cast<mode_t>(c.mode)), 0);
      if (c.otherOwner) {
        ASSERT_EQ(::chown(name.constData(), kOtherUser, kOtherUser), 0);
      }
    }
    const int before = Mode(path);
    const bool expected = !c.link && !c.file && !c.otherOwner && c.mode == 0700;
    QString error;
    EXPECT_EQ(IsPrivateFolder(path, &error), expected) << c.label;
    EXPECT_EQ(MakePrivateFolder(path, &error), expected) << c.label;
    EXPECT_EQ(error.isEmpty(), expected) << c.label << ": " << error.toStdString();
    EXPECT_EQ(Mode(path), before) << c.label;
  }
}

// Made by us, the folder gets mode 0700 whatever the umask took away.
TEST_F(SingleInstance, MissingPrivateFolderIsMadeWithMode700) {
  const QString path = temp_.filePath(QStringLiteral("neu"));
  const mode_t oldMask = ::umask(0277);
  const bool made = MakePrivateFolder(path);
  ::umask(oldMask);
  EXPECT_TRUE(made);
  EXPECT_EQ(Mode(path), 0700);
}

// The runtime folder is used only when it is private; otherwise the fallback in the temporary
// folder is made and used.
TEST_F(SingleInstance, RuntimeFolderIsUsedOnlyWhenPrivate) {
  const QString fallback = temp_.filePath(QStringLiteral("korvel-tv-%1").arg(::getuid()));
  EXPECT_EQ(FallbackRuntimeFolder(temp_.path()), fallback);
  QTemporaryDir open;
  QFile::setPermissions(open.path(), QFile::permissions(open.path()) | QFile::ReadOther |
                                         QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
  const QString link = temp_.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(runtime_.path(), link));
  struct Case {
    const char* label;
    QByteArray runtime;  // null: not set
    QString expected;
  } cases[] = {
      {"private", runtime_.path().toUtf8(), runtime_.path()},
      {"not set", QByteArray(), fallback},
      {"empty", QByteArray(""), fallback},
      {"open to others", open.path().toUtf8(), fallback},
      {"link", link.toUtf8(), fallback},
      {"relative", QByteArray("run/user"), fallback},
  };
  for (const Case& c : cases) {
    if (c.runtime.isNull())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", c.runtime);
    QString error;
    EXPECT_EQ(PrivateRuntimeFolder(10, &error), c.expected) << c.label << error.toStdString();
    EXPECT_TRUE(SingleInstanceChannel::ChannelName(folder_.path())
                    .startsWith(c.expected + QStringLiteral("/KorvelTV-")))
        << c.label;
  }
  EXPECT_EQ(Mode(fallback), 0700);
}

// Another user made the fallback folder first (or left it open): it is not used, the copy does
// not listen, a second start does not connect, and nothing is put into it.
TEST_F(SingleInstance, ChannelRefusesAFallbackFolderThatIsNotPrivate) {
  qunsetenv("XDG_RUNTIME_DIR");
  const QString fallback = FallbackRuntimeFolder(temp_.path());
  ASSERT_EQ(::mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
  QString error;
  EXPECT_TRUE(SingleInstanceChannel::ChannelName(folder_.path(), &error).isEmpty());
  EXPECT_TRUE(error.contains(fallback)) << error.toStdString();
  SingleInstanceChannel channel;
  EXPECT_FALSE(channel.Listen(folder_.path()));
  EXPECT_TRUE(channel.ErrorString().contains(QStringLiteral("mode 777")))
      << channel.ErrorString().toStdString();
  EXPECT_FALSE(SingleInstanceChannel::AskRunningCopyToShow(folder_.path(), 1000));
  EXPECT_TRUE(QDir(fallback).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden |
                                     QDir::NoDotAndDotDot));
  EXPECT_EQ(Mode(fallback), 0777);
}

TEST_F(SingleInstance, PeerCheckKnowsOurOwnUser) {
  QLocalServer server;
  ASSERT_TRUE(server.listen(runtime_.filePath(QStringLiteral("peer"))));
  QLocalSocket client;
  client.connectToServer(server.fullServerName());
  ASSERT_TRUE(client.waitForConnected(5000));
  ASSERT_TRUE(server.waitForNewConnection(5000));
  QLocalSocket* accepted = server.nextPendingConnection();
  ASSERT_NE(accepted, nullptr);
  qint64 user = -1;
  EXPECT_TRUE(PeerUserId(accepted->socketDescriptor(), &user));
  EXPECT_EQ(user, static_cast<qint64>(::getuid()));
  EXPECT_TRUE(PeerIsThisUser(accepted->socketDescriptor()));
  EXPECT_TRUE(PeerIsThisUser(client.socketDescriptor()));
  // Not a socket: nobody can be told, so nobody is trusted.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(PeerUserId(pipeEnds[0], &user));
  EXPECT_FALSE(PeerIsThisUser(pipeEnds[0]));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// Runs body in a child process as another user that keeps root's file access (the file-system
// user id), so that it reaches our private folder while its sockets carry the other user id.
// Only raw system calls in the child: it is a fork of a process with threads.
template <typename Body>
pid_t ForkAsOtherUser(Body body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(30);  // a child of a failing test never stays behind
  if (::setresuid(kOtherUser, kOtherUser, 0) != 0) ::_exit(100);
  ::setfsuid(0);
  if (::setfsuid(0) != 0 || ::geteuid() != kOtherUser) ::_exit(101);
  ::_exit(body());
}

int UnixSocketAt(const QByteArray& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstance, RequestFromAnotherUserIsDroppedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  const QByteArray path = QFile::encodeName(channel.ServerName());
  // 0: dropped without an answer, 1: answered, 10: could not connect.
  const pid_t child = ForkAsOtherUser([&path] {
    sockaddr_un address;
    const int fd = UnixSocketAt(path, &address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
    // Dropped as it was accepted, before the request went out: dropped all the same.
    if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5) return 0;
    char answer[16];
    return ::read(fd, answer, sizeof answer) > 0 ? 1 : 0;
  });
  ASSERT_GT(child, 0);
  EXPECT_EQ(WhileServing([child] { return ExitCode(child); }), 0);
  EXPECT_EQ(shown, 0);
}

TEST_F(SingleInstance, RunningCopyOfAnotherUserIsNotAsked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const QByteArray path = QFile::encodeName(SingleInstanceChannel::ChannelName(folder_.path()));
  ASSERT_FALSE(path.isEmpty());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // 0: the connection ended without a request, 1: asked (and answered), 1x: no listening.
  const pid_t child = ForkAsOtherUser([&path, &ready] {
    sockaddr_un address;
    const int fd = UnixSocketAt(path, &address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
    if (::listen(fd, 1) != 0) return 11;
    if (::write(ready[1], "r", 1) != 1) return 12;
    const int connection = ::accept(fd, nullptr, nullptr);
    if (connection < 0) return 13;
    char request[16];
    if (::read(connection, request, sizeof request) <= 0) return 0;
    return ::write(connection, "shown\n", 6) == 6 ? 1 : 14;
  });
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  char byte = 0;
  const bool listening = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  EXPECT_TRUE(listening);
  if (listening) {
    EXPECT_FALSE(SingleInstanceChannel::AskRunningCopyToShow(folder_.path(), 5000));
  }
  EXPECT_EQ(ExitCode(child), 0);
}

}  // namespace
