#include "platform/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include "platform/ErrnoText.h"

#ifdef Q_OS_UNIX
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString SingleInstanceLock::LockFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("KorvelTV.lock"));
}

SingleInstanceLock::SingleInstanceLock(const QString& programFolder)
    : path_(LockFilePath(programFolder)) {}

SingleInstanceLock::~SingleInstanceLock() { Unlock(); }

bool SingleInstanceLock::TryLock() {
  if (locked_) return true;
  heldElsewhere_ = false;
  error_.clear();
#ifdef Q_OS_UNIX
  if (fd_ < 0) {
    // O_NOFOLLOW: a link planted at the lock's name never makes us open another file.
    // O_CLOEXEC: a program started from here (the updater) must not inherit the lock.
    fd_ = ::open(QFile::encodeName(path_).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      error_ = ErrnoText(errno);
      return false;
    }
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  locked_ = result == 0;
  if (!locked_) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    if (!heldElsewhere_) error_ = ErrnoText(errno);
  }
#endif
  return locked_;
}

bool SingleInstanceLock::LockWithin(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!TryLock()) {
    // Checked after an attempt, so a timeout of 0 still tries once.
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  return true;
}

void SingleInstanceLock::Unlock() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
#endif
  fd_ = -1;
  locked_ = false;
}
