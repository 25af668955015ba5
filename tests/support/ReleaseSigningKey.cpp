/*
 * Makes an Ed25519 key pair through OpenSSL's EVP interface and signs test archives with it. The
 * constructor generates the key that the other methods share and the destructor frees it. When
 * OpenSSL fails, a runtime_error is thrown, so no half-made key or signature reaches a test.
 */
#include "support/ReleaseSigningKey.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {
EVP_PKEY* Key(void* key) { return static_cast<EVP_PKEY*>(key); }
}  // namespace

ReleaseSigningKey::ReleaseSigningKey() {
  const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_keygen(context.get(), &key) != 1)
    throw std::runtime_error("cannot make an Ed25519 key");
  key_ = key;
}

ReleaseSigningKey::~ReleaseSigningKey() { EVP_PKEY_free(Key(key_)); }

QString ReleaseSigningKey::PublicKeyHex() const {
  unsigned char raw[32];
  size_t size = sizeof raw;
  // size goes in as the room in raw and comes back as the length written.
  if (EVP_PKEY_get_raw_public_key(Key(key_), raw, &size) != 1 || size != sizeof raw)
    throw std::runtime_error("cannot read the public key");
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size)).toHex());
}

QByteArray ReleaseSigningKey::Sign(const QByteArray& message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  QByteArray signature(64, '\0');
  size_t size = static_cast<size_t>(signature.size());
  // Ed25519 does its own hashing, so no digest is named, and the message has to go in with one
  // call rather than in pieces.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, Key(key_)) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size())) != 1 ||
      size != 64)
    throw std::runtime_error("cannot sign");
  return signature;
}

QByteArray ReleaseSigningKey::SignedArchive(const QString& version,
                                            const QList<ReleaseEntry>& entries) const {
  // The signature covers exactly these bytes and follows them directly, as VerifyReleaseSignature
  // expects of the last 64 bytes.
  const QByteArray part = ReleaseArchive::SignedPart(version, entries);
  return part + Sign(part);
}

QList<ReleaseEntry> ReleaseSigningKey::Entries(const QByteArray& tag) {
  QList<ReleaseEntry> entries;
  for (const QString& name : ReleaseArchive::ReleaseFiles()) {
    // The octal modes include the regular-file bit. With the tag "new", README.md gets mode
    // 0100644 and the contents "README.md new" with a line end.
    const bool program = name != QStringLiteral("README.md");
    entries.append({name, program ? 0100755 : 0100644, name.toUtf8() + ' ' + tag + '\n'});
  }
  return entries;
}
