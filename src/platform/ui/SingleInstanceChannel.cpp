#include "platform/ui/SingleInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/SingleInstanceLock.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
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

SingleInstanceChannel::SingleInstanceChannel(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  // Only the same user may connect: another user's program must never raise our windows.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceChannel::AcceptConnection);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::ChannelName(const QString& programFolder) {
  const QFileInfo info(programFolder);
  QString folder = info.canonicalFilePath();
  if (folder.isEmpty()) folder = info.absoluteFilePath();
  const QByteArray key = (UserKey() + u'\n' + folder).toUtf8();
  const QString name =
      QStringLiteral("KorvelTV-") +
      QString::fromLatin1(
          QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
  // The user's runtime folder is private to the user and cleared at log-out; a socket path must
  // stay short (about 100 bytes), so a long one falls back to the temporary folder.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
    const QString path = QDir(runtime).filePath(name);
    if (path.toUtf8().size() < 100) return path;
  }
  return name;
}

bool SingleInstanceChannel::Listen(const QString& programFolder) {
  const QString name = ChannelName(programFolder);
  if (server_->listen(name)) return true;
  // We hold the lock, so no live copy owns the name: it is a socket of a killed copy.
  if (server_->serverError() == QAbstractSocket::AddressInUseError) {
    QLocalServer::removeServer(name);
    return server_->listen(name);
  }
  return false;
}

QString SingleInstanceChannel::ServerName() const { return server_->fullServerName(); }

void SingleInstanceChannel::AcceptConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    // The request may have come with the connection, before readyRead was connected.
    if (socket->bytesAvailable() > 0) ReadRequest(socket);
  }
}

void SingleInstanceChannel::ReadRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
    return;
  }
  const QByteArray request = socket->readLine(kMaxRequest);
  if (request != kShowRequest) {
    socket->abort();
    return;
  }
  Q_EMIT showRequested();
  socket->write(kShownAnswer);
  socket->disconnectFromServer();
}

bool SingleInstanceChannel::AskRunningCopyToShow(const QString& programFolder, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(ChannelName(programFolder));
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
