#include "platform/ui/SingleInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/PeerCredentials.h"
#include "platform/PrivateRuntimeFolder.h"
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

bool SingleInstanceChannel::Listen(const QString& programFolder) {
  error_.clear();
  const QString name = ChannelName(programFolder, &error_);
  if (name.isEmpty()) return false;
  if (server_->listen(name)) return true;
  // We hold the lock, so no live copy owns the name: it is a socket of a killed copy.
  if (server_->serverError() == QAbstractSocket::AddressInUseError) {
    QLocalServer::removeServer(name);
    if (server_->listen(name)) return true;
  }
  error_ = server_->errorString();
  return false;
}

QString SingleInstanceChannel::ErrorString() const { return error_; }

QString SingleInstanceChannel::ServerName() const { return server_->fullServerName(); }

void SingleInstanceChannel::AcceptConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Another user's process is dropped before anything it sent is read.
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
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
  const QString name = ChannelName(programFolder);
  if (name.isEmpty()) return false;
  socket.connectToServer(name);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  // Only our own running copy is asked; another user's process at the name hears nothing.
  if (!PeerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    return false;
  }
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
