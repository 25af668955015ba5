/*
 * Reads the recorded holder without trying to take the lock, then checks that process.
 */
#include "common/LockHolder.h"

#include <QLockFile>

#include "platform/DetachedProgram.h"

qint64 LiveLockHolder(const QString& path) {
  QLockFile file(path);
  qint64 pid = 0;
  QString host;
  QString application;
  if (!file.getLockInfo(&pid, &host, &application)) return 0;
  return ProcessRuns(pid) ? pid : 0;
}
