/*
 * Opens listening and connecting sockets and moves bytes over them, with no state kept between
 * calls. SendAll and ReceiveLine try the system call first and enter WaitFor only when it reports
 * EAGAIN, then try again. A deadline is a point in time, so one passed on through several calls
 * bounds them together. A descriptor returned here belongs to the caller, who must close it.
 */
#include "platform/UnixLocalSocket.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/ErrnoText.h"

namespace {

bool Address(const QString& path, sockaddr_un* address) {
  const QByteArray name = QFile::encodeName(path);
  *address = {};
  address->sun_family = AF_UNIX;
  // The length must stay below the size of sun_path so that a terminating zero from the clearing
  // above remains: with 108 bytes, as on Linux, 107 is the longest name. chmod and unlink later
  // read the field as a C string.
  if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, name.constData(), static_cast<size_t>(name.size()));
  return true;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// Waits for the descriptor to be ready for events; false when the deadline passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
  while (true) {
    pollfd entry{fd, events, 0};
    // Worked out again on each pass, so interrupted waits do not add up. A deadline that never
    // expires gives -1, which poll takes as no limit; one that has passed gives 0, and poll still
    // looks once.
    const qint64 left = deadline.remainingTime();
    const int ready =
        ::poll(&entry, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, 1 << 30)));
    // An error or a hang-up also makes poll return 1, so true means only that the next call will
    // not block.
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

QString SystemError(const char* what, int error) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), ErrnoText(error));
}

}  // namespace

int ListenUnixSocket(const QString& path, QString* error, bool* inUse) {
  *inUse = false;
  sockaddr_un address;
  if (!Address(path, &address)) {
    *error = QStringLiteral("socket path too long or empty: %1").arg(path);
    return -1;
  }
  const int fd = NewSocket();
  if (fd < 0) {
    *error = SystemError("socket", errno);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept before close, which may change errno.
    const int failure = errno;
    ::close(fd);
    *inUse = failure == EADDRINUSE;
    *error = SystemError("bind", failure);
    return -1;
  }
  // The folder it lies in is private already; the socket itself is closed to others as well.
  if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
    // bind has already made the socket file, so it is removed here; left behind, it would make the
    // next bind fail with EADDRINUSE.
    const int failure = errno;
    ::unlink(address.sun_path);
    ::close(fd);
    *error = SystemError("listen", failure);
    return -1;
  }
  return fd;
}

int ConnectUnixSocket(const QString& path, const QDeadlineTimer& deadline) {
  sockaddr_un address;
  if (!Address(path, &address)) return -1;
  const int fd = NewSocket();
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  // A listener whose queue is full: wait for room.
  if ((errno == EAGAIN || errno == EINPROGRESS) && WaitFor(fd, POLLOUT, deadline)) {
    int failure = 0;
    socklen_t size = sizeof failure;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure == 0) return fd;
  }
  ::close(fd);
  return -1;
}

bool SendAll(int fd, const QByteArray& data, const QDeadlineTimer& deadline) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE would end the
    // program by default.
    const ssize_t n =
        ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      // send may take only part of the data. When a later pass fails, the peer may already have
      // received the beginning.
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

QByteArray ReceiveLine(int fd, int maxSize, const QDeadlineTimer& deadline) {
  QByteArray line;
  while (!line.endsWith('\n')) {
    // The newline counts towards maxSize: with 4, "abc\n" is returned, while "abcd\n" gives empty
    // once four bytes are read.
    if (line.size() >= maxSize) return QByteArray();
    char byte = 0;  // one at a time: nothing after the line is taken from the socket
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n == 1) {
      line.append(byte);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLIN, deadline)) return QByteArray();
    } else {
      // Also reached when recv returns 0 because the peer closed; a line without its newline is
      // dropped.
      return QByteArray();
    }
  }
  return line;
}

#endif
