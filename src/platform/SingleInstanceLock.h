#pragma once

#include <QString>

// One running copy per program folder. The program holds an advisory lock (flock, exclusive) on
// the file "KorvelTV.lock" in its program folder for its whole life; the kernel drops the lock
// when the process ends, however it ends, so a crash never blocks the next start. The updater
// waits on the same lock to know that the program has ended.
class SingleInstanceLock {
 public:
  // The lock file of a program folder (with or without trailing "/").
  static QString LockFilePath(const QString& programFolder);

  explicit SingleInstanceLock(const QString& programFolder);
  ~SingleInstanceLock();  // releases the lock
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Takes the lock without waiting; false when another process holds it.
  bool TryLock();
  // Waits up to timeoutMs for the lock; false when it is still held then.
  bool LockWithin(int timeoutMs);
  bool Locked() const { return fd_ >= 0 && locked_; }
  // After a failed TryLock: true when another open of the file holds the lock, false when the
  // lock file itself could not be opened or created (a read-only folder, for example).
  bool HeldElsewhere() const { return heldElsewhere_; }
  // After a failed TryLock that was not HeldElsewhere: why the lock file could not be used.
  QString ErrorString() const { return error_; }
  void Unlock();

 private:
  QString path_;
  int fd_ = -1;
  bool locked_ = false;
  bool heldElsewhere_ = false;
  QString error_;
};
