#include "platform/SafeFileIO.h"

// What every system shares; the file steps themselves are in SafeFileIO_<system>.cpp.

bool CopyFileAtomically(const QString& source, const QString& target, QString* error) {
  QByteArray bytes;
  if (!ReadRegularFile(source, &bytes, error)) return false;
  if (bytes.isEmpty()) {
    if (error != nullptr) *error = QStringLiteral("Empty file");
    return false;
  }
  return WriteFileAtomically(target, bytes, error);
}
