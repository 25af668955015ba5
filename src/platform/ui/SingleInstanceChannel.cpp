#include "platform/ui/SingleInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <utility>

#include "platform/PeerCredentials.h"
#include "platform/PrivateRuntimeFolder.h"
#include "platform/SingleInstanceLock.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/UnixLocalSocket.h"
#else
#include <QLocalServer>
#include <QLocalSocket>
#endif

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

QString UserKey() {
#ifdef Q_OS_UNIX
  return QString::number(::getuid());
#else
  return qEnvironmentVariable("USERNAME");
#endif
}

}  // namespace

SingleInstanceChannel::SingleInstanceChannel(QObject* parent) : QObject(parent) {}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::ChannelName(const QString& programFolder, QString* error) {
  const QFileInfo info(programFolder);
  QString folder = info.canonicalFilePath();
  if (folder.isEmpty()) folder = info.absoluteFilePath();
  const QByteArray key = (UserKey() + u'\n' + folder).toUtf8();
  const QString name =
      QStringLiteral("KorvelTV-") +
      QString::fromLatin1(
          QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
#ifdef Q_OS_UNIX
  // Only in a folder no other user can enter: in a shared one another user could take the name
  // first, so that this copy cannot listen and a second start talks to theirs.
  const QString runtime = PrivateRuntimeFolder(QFile::encodeName(name).size(), error);
  if (runtime.isEmpty()) return QString();
  return QDir(runtime).filePath(name);
#else
  // A named pipe, open to its user only (QLocalServer::UserAccessOption).
  Q_UNUSED(error);
  return name;
#endif
}

#ifdef Q_OS_UNIX

namespace {

// One connection from a second start: its request is read as it comes, without blocking.
class RequestConnection : public QObject {
 public:
  RequestConnection(int fd, SingleInstanceChannel* channel)
      : QObject(channel), fd_(fd), readable_(fd, QSocketNotifier::Read, this) {
    connect(&readable_, &QSocketNotifier::activated, this, &RequestConnection::Read);
    Read();  // the request may have come with the connection
  }
  ~RequestConnection() override { ::close(fd_); }

 private:
  void Read() {
    char data[kMaxRequest];
    while (buffer_.size() < kMaxRequest && !buffer_.contains('\n')) {
      const ssize_t n = ::recv(fd_, data, static_cast<size_t>(kMaxRequest - buffer_.size()), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;  // the rest comes later
      if (n <= 0) return End();              // gone, or broken
      buffer_.append(data, n);
    }
    if (buffer_ == kShowRequest) {
      Q_EMIT static_cast<SingleInstanceChannel*>(parent())->showRequested();
      ::send(fd_, kShownAnswer.constData(), static_cast<size_t>(kShownAnswer.size()),
             MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    End();  // answered, or not ours: either way the connection ends
  }
  void End() {
    readable_.setEnabled(false);
    deleteLater();
  }

  int fd_;
  QSocketNotifier readable_;
  QByteArray buffer_;
};

}  // namespace

struct SingleInstanceChannel::Listener {
  Listener(int fd, QString path, SingleInstanceChannel* channel)
      : fd(fd), path(std::move(path)), incoming(fd, QSocketNotifier::Read) {
    QObject::connect(&incoming, &QSocketNotifier::activated, channel, [this, channel] {
      while (true) {
        const int connection = ::accept4(this->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
          if (errno == EINTR) continue;
          return;
        }
        // Another user's process is dropped before anything it sent is read.
        if (!PeerIsThisUser(connection)) {
          ::close(connection);
          continue;
        }
        new RequestConnection(connection, channel);
      }
    });
  }
  ~Listener() {
    incoming.setEnabled(false);
    ::close(fd);
    ::unlink(QFile::encodeName(path).constData());
  }
  int fd;
  QString path;
  QSocketNotifier incoming;
};

bool SingleInstanceChannel::Listen(const QString& programFolder) {
  error_.clear();
  listener_.reset();
  const QString name = ChannelName(programFolder, &error_);
  if (name.isEmpty()) return false;
  bool inUse = false;
  int fd = ListenUnixSocket(name, &error_, &inUse);
  // We hold the lock, so no live copy owns the name: it is a socket of a killed copy.
  if (fd < 0 && inUse && ::unlink(QFile::encodeName(name).constData()) == 0)
    fd = ListenUnixSocket(name, &error_, &inUse);
  if (fd < 0) return false;
  error_.clear();
  listener_ = std::make_unique<Listener>(fd, name, this);
  return true;
}

QString SingleInstanceChannel::ServerName() const {
  return listener_ ? listener_->path : QString();
}

bool SingleInstanceChannel::AskRunningCopyToShow(const QString& programFolder, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const QString name = ChannelName(programFolder);
  if (name.isEmpty()) return false;
  const int fd = ConnectUnixSocket(name, deadline);
  if (fd < 0) return false;
  // Only our own running copy is asked; another user's process at the name hears nothing.
  const bool shown = PeerIsThisUser(fd) && SendAll(fd, kShowRequest, deadline) &&
                     ReceiveLine(fd, kMaxRequest, deadline) == kShownAnswer;
  ::close(fd);
  return shown;
}

#else  // named pipes

struct SingleInstanceChannel::Listener {
  QLocalServer server;
};

namespace {

void ReadRequest(SingleInstanceChannel* channel, QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
    return;
  }
  const QByteArray request = socket->readLine(kMaxRequest);
  if (request != kShowRequest) {
    socket->abort();
    return;
  }
  Q_EMIT channel->showRequested();
  socket->write(kShownAnswer);
  socket->disconnectFromServer();
}

}  // namespace

bool SingleInstanceChannel::Listen(const QString& programFolder) {
  error_.clear();
  const QString name = ChannelName(programFolder, &error_);
  if (name.isEmpty()) return false;
  listener_ = std::make_unique<Listener>();
  QLocalServer& server = listener_->server;
  // Only the same user may connect: another user's program must never raise our windows.
  server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server, &QLocalServer::newConnection, this, [this, &server] {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this,
              [this, socket] { ReadRequest(this, socket); });
      if (socket->bytesAvailable() > 0) ReadRequest(this, socket);
    }
  });
  if (server.listen(name)) return true;
  error_ = server.errorString();
  listener_.reset();
  return false;
}

QString SingleInstanceChannel::ServerName() const {
  return listener_ ? listener_->server.fullServerName() : QString();
}

bool SingleInstanceChannel::AskRunningCopyToShow(const QString& programFolder, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  const QString name = ChannelName(programFolder);
  if (name.isEmpty()) return false;
  socket.connectToServer(name);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() ||
        !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      return false;
  }
  return socket.readLine(kMaxRequest) == kShownAnswer;
}

#endif

QString SingleInstanceChannel::ErrorString() const { return error_; }

SingleInstanceChannel::Start SingleInstanceChannel::TakeLockOrHandOver(SingleInstanceLock& lock,
                                                                       const QString& programFolder,
                                                                       int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    if (lock.TryLock()) return Start::Run;
    // Without a lock file (a read-only folder) one copy cannot be ensured; the program still runs.
    if (!lock.HeldElsewhere()) return Start::Run;
    const qint64 left = deadline.remainingTime();
    if (AskRunningCopyToShow(programFolder, static_cast<int>(qMin<qint64>(left, 2000))))
      return Start::HandedOver;
    if (deadline.hasExpired()) return Start::NoAnswer;
    QThread::msleep(100);
  }
}
