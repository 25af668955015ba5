// One copy per program folder: the lock on the folder's lock file, and the hand-over channel over
// which a second start asks the running copy to come to the front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <future>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/SingleInstanceLock.h"
#include "platform/PrivateRuntimeFolder.h"
#include "ui/SingleInstanceChannel.h"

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

int UnixSocketAt(const QByteArray& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Another user for the tests that run as root; the kernel knows no name for it.
constexpr uid_t kOtherUser = 65534;

TEST_F(SingleInstance, SecondLockOnTheSameFolderIsRefused) {
  SingleInstanceLock first(folder_.path());
  SingleInstanceLock second(folder_.path());
  ASSERT_TRUE(first.TryLock());
  EXPECT_TRUE(first.Locked());
  EXPECT_TRUE(QFile::exists(folder_.path() + QStringLiteral("/KorvelTV.lock")));
  // The lock file names this process, which runs: a second lock in the same process is refused
  // too.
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

// Run by LockOfAKilledCopyIsTakenOverAtOnce in a process of its own (the test program started
// again with this test only): takes the lock of the folder in KORVEL_TEST_HOLD_LOCK and holds it
// until the process is killed.
TEST(SingleInstanceHolder, DISABLED_HoldsTheLockUntilKilled) {
  const QString folder = qEnvironmentVariable("KORVEL_TEST_HOLD_LOCK");
  if (folder.isEmpty()) GTEST_SKIP() << "only run by LockOfAKilledCopyIsTakenOverAtOnce";
  SingleInstanceLock lock(folder);
  ASSERT_TRUE(lock.TryLock());
  std::puts("held");
  std::fflush(stdout);
  std::getchar();  // the test keeps the input open, so this returns only when the test ends
}

TEST_F(SingleInstance, LockOfAKilledCopyIsTakenOverAtOnce) {
  QProcess holder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("KORVEL_TEST_HOLD_LOCK"), folder_.path());
  holder.setProcessEnvironment(environment);
  holder.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=SingleInstanceHolder.*")});
  QByteArray line;
  while (line != "held\n") {
    while (!holder.canReadLine())
      ASSERT_TRUE(holder.waitForReadyRead(20000)) << "lock holder did not start";
    line = holder.readLine();
  }

  SingleInstanceLock lock(folder_.path());
  EXPECT_FALSE(lock.TryLock());
  EXPECT_TRUE(lock.HeldElsewhere());
  // However long a live copy has held it, its lock is never taken.
  const QString path = SingleInstanceLock::LockFilePath(folder_.path());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(lock.TryLock());
  EXPECT_TRUE(lock.HeldElsewhere());

  holder.kill();  // SIGKILL: the holder gets no chance to unlock
  ASSERT_TRUE(holder.waitForFinished(20000));
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(lock.TryLock());
  EXPECT_TRUE(lock.Locked());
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

TEST_F(SingleInstance, EndRequestIsAnsweredAndReachesTheRunningCopy) {
  SingleInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(folder_.path()));
  int shown = 0;
  int ended = 0;
  QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
  QObject::connect(&channel, &SingleInstanceChannel::endRequested, [&] { ++ended; });
  const QString folder = folder_.path();
  EXPECT_TRUE(
      WhileServing([&] { return SingleInstanceChannel::AskRunningCopyToEnd(folder, 5000); }));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(shown, 0);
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

// What a killed copy leaves at the name (its socket, with nobody listening), or anything else
// found there, gives way to the copy that holds the lock.
TEST_F(SingleInstance, SocketLeftByAKilledCopyIsReplaced) {
  const QString name = SingleInstanceChannel::ChannelName(folder_.path());
  for (const bool socketLeft : {true, false}) {
    SCOPED_TRACE(socketLeft ? "socket" : "file");
    if (socketLeft) {
      sockaddr_un address;
      const int fd = UnixSocketAt(QFile::encodeName(name), &address);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(fd, 1), 0);
      ::close(fd);  // as at a kill: the socket's file stays
    } else {
      QFile stale(name);
      ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::exists(name));
    SingleInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(folder_.path())) << channel.ErrorString().toStdString();
    int shown = 0;
    QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
    const QString folder = folder_.path();
    EXPECT_TRUE(
        WhileServing([&] { return SingleInstanceChannel::AskRunningCopyToShow(folder, 5000); }));
    EXPECT_EQ(shown, 1);
  }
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

// Runs body in a child process as another user, in groups of its own. Only raw system calls in
// the child: it is a fork of a process with threads.
template <typename Body>
pid_t ForkAsOtherUser(Body body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(30);  // a child of a failing test never stays behind
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
      ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
    ::_exit(100);
  ::_exit(body());
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another user gets nowhere near the running copy: the folder keeps them out, and should it be
// opened to others after the copy began to listen, the socket itself still does.
TEST_F(SingleInstance, AnotherUserCannotReachTheRunningCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  for (const bool folderOpened : {false, true}) {
    SCOPED_TRACE(folderOpened ? "folder opened to others" : "private folder");
    SingleInstanceChannel channel;
    // Not the umask: a umask that gives everything away keeps nobody out.
    const mode_t oldMask = ::umask(0);
    const bool listening = channel.Listen(folder_.path());
    ::umask(oldMask);
    ASSERT_TRUE(listening);
    int shown = 0;
    QObject::connect(&channel, &SingleInstanceChannel::showRequested, [&] { ++shown; });
    const QByteArray runtime = QFile::encodeName(runtime_.path());
    ASSERT_EQ(::chmod(runtime.constData(), folderOpened ? 0711 : 0700), 0);
    const QByteArray path = QFile::encodeName(channel.ServerName());
    // 10: could not connect, 0: connected but dropped unanswered, 1: answered.
    const pid_t child = ForkAsOtherUser([&path] {
      sockaddr_un address;
      const int fd = UnixSocketAt(path, &address);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
      if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5) return 0;
      char answer[16];
      return ::read(fd, answer, sizeof answer) > 0 ? 1 : 0;
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(WhileServing([child] { return ExitCode(child); }), 10);
    ASSERT_EQ(::chmod(runtime.constData(), 0700), 0);
    EXPECT_EQ(shown, 0);
  }
}

// Another user cannot put a socket at our name first, where a second start would ask them.
TEST_F(SingleInstance, AnotherUserCannotTakeTheName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const QByteArray path = QFile::encodeName(SingleInstanceChannel::ChannelName(folder_.path()));
  ASSERT_FALSE(path.isEmpty());
  // 10: could not bind, 0: listening at our name.
  const pid_t child = ForkAsOtherUser([&path] {
    sockaddr_un address;
    const int fd = UnixSocketAt(path, &address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
    return ::listen(fd, 1) == 0 ? 0 : 11;
  });
  ASSERT_GT(child, 0);
  EXPECT_EQ(ExitCode(child), 10);
  EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
  EXPECT_FALSE(SingleInstanceChannel::AskRunningCopyToShow(folder_.path(), 1000));
  // The name is still free for our own copy.
  SingleInstanceChannel channel;
  EXPECT_TRUE(channel.Listen(folder_.path())) << channel.ErrorString().toStdString();
}

}  // namespace
