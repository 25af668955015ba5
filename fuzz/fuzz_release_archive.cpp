// Any bytes as an installation file: the reader must refuse or accept without crashing, and what
// it accepts must be a release it could have written itself, holding only the release's names.
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "updater/core/ReleaseArchive.h"
#include "updater/core/ReleaseSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // A real key (the first test vector of RFC 8032) never matches made-up bytes; the point is that
  // the check reads nothing out of bounds.
  static const QString key =
      QStringLiteral("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  if (VerifyReleaseSignature(bytes, key)) __builtin_trap();

  ReleaseArchive release;
  QString error;
  if (!ReleaseArchive::Parse(bytes, &release, &error)) {
    if (error.isEmpty() || !release.entries.isEmpty()) __builtin_trap();
    return 0;
  }
  QSet<QString> names;
  for (const ReleaseEntry& entry : release.entries) {
    if (!ReleaseArchive::ReleaseFiles().contains(entry.name) || names.contains(entry.name))
      __builtin_trap();
    if ((entry.mode & 0170000) != 0100000) __builtin_trap();
    names.insert(entry.name);
  }
  const QByteArray written = ReleaseArchive::SignedPart(release.version, release.entries);
  if (bytes.chopped(ReleaseArchive::kSignatureBytes) != written) __builtin_trap();
  return 0;
}
