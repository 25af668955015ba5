/*
 * Keeps a running digest behind a private State, with zlib's CRC value and Qt's hash object as the
 * two alternatives. The type given at construction decides which one AddData feeds and Result
 * reads; for None neither is used and the result is empty.
 */
#include "update/core/IncrementalDigest.h"

#include <zlib.h>
#include <QCryptographicHash>
#include <optional>

// CRC-32 through zlib, MD5 and SHA-1 through Qt's QCryptographicHash.
class IncrementalDigest::State {
 public:
  explicit State(THashType type) : type(type) {
    if (type == THashType::MD5) hash.emplace(QCryptographicHash::Md5);
    if (type == THashType::SHA1) hash.emplace(QCryptographicHash::Sha1);
  }

  THashType type;
  // With a null buffer zlib returns the starting value for a new checksum.
  uLong crc = crc32(0L, Z_NULL, 0);
  std::optional<QCryptographicHash> hash;
};

IncrementalDigest::IncrementalDigest(THashType type) : state_(std::make_unique<State>(type)) {}
// Defined here because unique_ptr needs the complete State to delete it.
IncrementalDigest::~IncrementalDigest() = default;

void IncrementalDigest::AddData(QByteArrayView bytes) {
  if (state_->type == THashType::CRC32) {
    state_->crc = crc32_z(state_->crc, reinterpret_cast<const Bytef*>(bytes.data()),
                          static_cast<z_size_t>(bytes.size()));
  } else if (state_->hash && !bytes.isEmpty()) {
    state_->hash->addData(bytes);
  }
}

QString IncrementalDigest::Result() const {
  if (state_->type == THashType::CRC32)
    return QStringLiteral("%1")
        .arg(static_cast<quint32>(state_->crc), 8, 16, QLatin1Char('0'))
        .toUpper();
  if (!state_->hash) return QString();
  return QString::fromLatin1(state_->hash->result().toHex().toUpper());
}

bool DigestTextMatches(THashType type, const QString& actual, const QString& expected) {
  if (type == THashType::None || expected.isEmpty() || actual.isEmpty()) return false;
  return actual == expected;
}
