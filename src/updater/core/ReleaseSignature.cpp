/*
 * Checks with OpenSSL that the last 64 bytes of an archive are an Ed25519 signature over
 * everything before them. It works on the raw bytes and needs nothing from ReleaseArchive::Parse,
 * so it can run before the header is read. Success says nothing about the layout, which Parse has
 * to judge.
 */
#include "updater/core/ReleaseSignature.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <algorithm>
#include <memory>

#include "updater/core/ReleaseArchive.h"

namespace {

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

// Lets unique_ptr release the OpenSSL object on each of the early returns below.
struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

bool VerifyReleaseSignature(QByteArrayView archive, const QString& publicKeyHex, QString* error) {
  if (publicKeyHex.isEmpty())
    return Fail(error, QStringLiteral("this build has no update public key, so it installs no "
                                      "update (build with -DKORVEL_UPDATE_PUBLIC_KEY)"));
  // QByteArray::fromHex skips characters that are not hexadecimal, so they are refused first. 64
  // digits then give exactly the 32 bytes of an Ed25519 key.
  if (publicKeyHex.size() != 64 ||
      !std::all_of(publicKeyHex.begin(), publicKeyHex.end(), IsHexDigit))
    return Fail(error, QStringLiteral("the update public key of this build is not 64 "
                                      "hexadecimal digits"));
  const QByteArray rawKey = QByteArray::fromHex(publicKeyHex.toLatin1());
  // Keeps the signed size below from going negative; at exactly 64 bytes the signed message is
  // empty.
  if (archive.size() < ReleaseArchive::kSignatureBytes)
    return Fail(error, QStringLiteral("the file is too short to hold a signature"));

  const std::unique_ptr<EVP_PKEY, PKeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey.constData()),
      static_cast<size_t>(rawKey.size())));
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!key || !context) return Fail(error, QStringLiteral("the public key cannot be used"));
  // Ed25519 signs the message itself, not a digest of it: no digest is named.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return Fail(error, QStringLiteral("the public key cannot be used"));

  // For an archive of 1000 bytes the message is the first 936, and the signature starts at offset
  // 936.
  const qsizetype signedSize = archive.size() - ReleaseArchive::kSignatureBytes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(archive.data());
  const int result = EVP_DigestVerify(context.get(), bytes + signedSize,
                                      static_cast<size_t>(ReleaseArchive::kSignatureBytes), bytes,
                                      static_cast<size_t>(signedSize));
  // A failed check can leave entries in this thread's OpenSSL error queue, where a later,
  // unrelated call could take them for its own.
  ERR_clear_error();
  // OpenSSL returns 1 for a match, and 0 or a negative number otherwise, so testing for "not zero"
  // would accept errors.
  if (result != 1) return Fail(error, QStringLiteral("the signature does not match"));
  return true;
}
