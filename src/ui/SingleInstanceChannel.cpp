#include "ui/SingleInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "common/SingleInstanceLock.h"
#include "platform/UserLocalServer.h"

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
const QByteArray kEndRequest = QByteArrayLiteral("end\n");
const QByteArray kEndingAnswer = QByteArrayLiteral("ending\n");
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

int Remaining(const QDeadlineTimer& deadline) {
  return static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0));
}

}  // namespace

SingleInstanceChannel::SingleInstanceChannel(QObject* parent) : QObject(parent) {}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::ChannelName(const QString& programFolder, QString* error) {
  const QFileInfo info(programFolder);
  QString folder = info.canonicalFilePath();
  if (folder.isEmpty()) folder = info.absoluteFilePath();
  const QByteArray key = (CurrentUserKey() + u'\n' + folder).toUtf8();
  const QString name =
      QStringLiteral("KorvelTV-") +
      QString::fromLatin1(
          QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
  return UserLocalServerName(name, error);
}

bool SingleInstanceChannel::Listen(const QString& programFolder) {
  error_.clear();
  delete server_;
  server_ = nullptr;
  const QString name = ChannelName(programFolder, &error_);
  if (name.isEmpty()) return false;
  auto* server = new QLocalServer(this);
  // Only the same user may connect: another user's program must never raise our windows.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server, &QLocalServer::newConnection, this, &SingleInstanceChannel::Accept);
  // We hold the lock, so no live copy owns the name: whatever is there a killed copy left.
  QLocalServer::removeServer(name);
  if (!server->listen(name)) {
    error_ = server->errorString();
    delete server;
    return false;
  }
  server_ = server;
  return true;
}

QString SingleInstanceChannel::ServerName() const {
  return server_ != nullptr ? server_->fullServerName() : QString();
}

void SingleInstanceChannel::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Qt would read whatever comes into memory; a request is short.
    socket->setReadBufferSize(kMaxRequest);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    if (socket->bytesAvailable() > 0) ReadRequest(socket);
  }
}

void SingleInstanceChannel::ReadRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() < kMaxRequest) return;  // the rest comes later
  } else {
    const QByteArray request = socket->readAll();
    const bool show = request == kShowRequest;
    if (show || request == kEndRequest) {
      socket->write(show ? kShownAnswer : kEndingAnswer);
      socket->disconnectFromServer();  // after the answer is written
      if (show)
        Q_EMIT showRequested();
      else
        Q_EMIT endRequested();
      return;
    }
  }
  // Not ours: dropped unanswered.
  socket->abort();
  socket->deleteLater();
}

bool SingleInstanceChannel::AskRunningCopyToShow(const QString& programFolder, int timeoutMs) {
  return Ask(programFolder, kShowRequest, kShownAnswer, timeoutMs);
}

bool SingleInstanceChannel::AskRunningCopyToEnd(const QString& programFolder, int timeoutMs) {
  return Ask(programFolder, kEndRequest, kEndingAnswer, timeoutMs);
}

bool SingleInstanceChannel::Ask(const QString& programFolder, const QByteArray& request,
                                const QByteArray& answer, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const QString name = ChannelName(programFolder);
  if (name.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(Remaining(deadline))) return false;
  socket.write(request);
  if (!socket.waitForBytesWritten(Remaining(deadline))) return false;
  while (!socket.canReadLine()) {
    if (socket.bytesAvailable() >= kMaxRequest || deadline.hasExpired() ||
        !socket.waitForReadyRead(Remaining(deadline)))
      return false;
  }
  return socket.readLine(kMaxRequest) == answer;
}

SingleInstanceChannel::Start SingleInstanceChannel::TakeLockOrHandOver(SingleInstanceLock& lock,
                                                                       const QString& programFolder,
                                                                       int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    if (lock.TryLock()) return Start::Run;
    // Without a lock file (a read-only folder) one copy cannot be ensured; the program still runs.
    if (!lock.HeldElsewhere()) return Start::Run;
    if (AskRunningCopyToShow(programFolder, qMin(Remaining(deadline), 2000)))
      return Start::HandedOver;
    if (deadline.hasExpired()) return Start::NoAnswer;
    QThread::msleep(100);
  }
}
