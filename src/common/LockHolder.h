#pragma once

#include <QString>

// The process that holds the QLockFile at path, or 0 when none does (no file, or the process it
// names is gone: a lock left by a killed process).
qint64 LiveLockHolder(const QString& path);
