/*
 * Forwards writes to a target device and hashes what it accepted.
 */
#include "update/core/DigestingStream.h"

DigestingStream::DigestingStream(QIODevice& target, THashType type)
    : target_(target), digest_(type) {
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DigestingStream::readData(char*, qint64) { return -1; }

qint64 DigestingStream::writeData(const char* data, qint64 size) {
  const qint64 written = target_.write(data, size);
  // If 60 of 100 bytes are taken, 60 are hashed; at -1, none.
  if (written > 0) digest_.AddData(QByteArrayView(data, written));
  return written;
}
