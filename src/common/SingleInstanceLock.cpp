#include "common/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

QString SingleInstanceLock::LockFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("KorvelTV.lock"));
}

SingleInstanceLock::SingleInstanceLock(const QString& programFolder)
    : path_(LockFilePath(programFolder)), file_(path_) {
  // The program holds the lock for months: with an age limit a live copy's lock would count as
  // stale, and only the system's own lock on the open file, where the file system has one, would
  // keep a second start from taking it. Without one, a lock counts as stale only when the process
  // it names is gone (or is another program now, or the machine started again since), and that
  // is seen at once.
  file_.setStaleLockTime(0);
}

bool SingleInstanceLock::TryLock() { return Locked() || file_.tryLock(0); }

bool SingleInstanceLock::LockWithin(int timeoutMs) {
  // Not QLockFile's own wait: it sleeps up to 5 s between its tries, and the updater should start
  // as soon as the program has ended.
  const QDeadlineTimer deadline(timeoutMs);
  while (!TryLock()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  return true;
}

QString SingleInstanceLock::ErrorString() const {
  switch (file_.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
      return QString();
    case QLockFile::PermissionError:
      return path_ + QStringLiteral(": no permission to create it");
    case QLockFile::UnknownError:
      break;
  }
  return path_ + QStringLiteral(": cannot be created or written");
}
