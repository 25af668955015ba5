#include "platform/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#ifdef Q_OS_UNIX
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
#ifdef Q_OS_UNIX
  if (fd_ < 0) {
    // O_NOFOLLOW: a link planted at the lock's name never makes us open another file.
    fd_ = ::open(QFile::encodeName(path_).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) return false;
  }
  locked_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  return locked_;
}

bool SingleInstanceLock::LockWithin(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!TryLock()) {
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
