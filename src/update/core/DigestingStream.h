#pragma once

#include <QIODevice>

#include "update/core/IncrementalDigest.h"

// A write-only stream in front of another: every byte that the target takes is also added to a
// digest, so that a download is verified as it arrives instead of being read back afterwards.
// The target is the caller's: opened before, closed after. A byte the target refuses is neither
// written nor hashed, and the write reports the shortfall.
class DigestingStream : public QIODevice {
 public:
  DigestingStream(QIODevice& target, THashType type);

  // The digest of the bytes the target has taken.
  QString Digest() const { return digest_.Result(); }

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  QIODevice& target_;
  IncrementalDigest digest_;
};
