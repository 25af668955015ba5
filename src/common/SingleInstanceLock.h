#pragma once

#include <QLockFile>
#include <QString>

// One running copy per program folder. The program holds the lock file "KorvelTV.lock" in its
// program folder for its whole life (QLockFile: the file names the holding process). A lock whose
// process is gone, however it ended, is taken over at the next attempt, so a crash never blocks
// the next start; the lock of a live process is never taken, however long it has been held. The
// updater waits on the same lock to know that the program has ended.
class SingleInstanceLock {
 public:
  // The lock file of a program folder (with or without trailing "/").
  static QString LockFilePath(const QString& programFolder);

  explicit SingleInstanceLock(const QString& programFolder);
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Takes the lock without waiting; false when another process holds it.
  bool TryLock();
  // Waits up to timeoutMs for the lock; false when it is still held then.
  bool LockWithin(int timeoutMs);
  bool Locked() const { return file_.isLocked(); }
  // After a failed TryLock: true when a live process holds the lock, false when the lock file
  // itself could not be made (a read-only folder, for example).
  bool HeldElsewhere() const { return file_.error() == QLockFile::LockFailedError; }
  // After a failed TryLock that was not HeldElsewhere: why the lock file could not be used.
  QString ErrorString() const;
  void Unlock() { file_.unlock(); }  // also when the object goes

 private:
  QString path_;
  QLockFile file_;
};
