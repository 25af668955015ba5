#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

#include "update/core/VexaAppUpdateTypes.h"

// A digest fed piece by piece, so that a download is hashed while its bytes arrive and never read
// back. The result is written as the manifest writes it: upper-case hexadecimal, most significant
// first for CRC-32 (zlib's), in byte order for MD5 and SHA-1; empty for THashType::None.
class IncrementalDigest {
 public:
  explicit IncrementalDigest(THashType type);
  ~IncrementalDigest();
  IncrementalDigest(const IncrementalDigest&) = delete;
  IncrementalDigest& operator=(const IncrementalDigest&) = delete;

  void AddData(QByteArrayView bytes);
  // The digest of everything added; asked for once all is added.
  QString Result() const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

// The manifest's value for the algorithm is compared as it stands, case included; None, an empty
// expected value and an empty actual one never match.
bool DigestTextMatches(THashType type, const QString& actual, const QString& expected);
