// Any bytes as the update manifest, as a readme and as response header lines: the readers must not
// crash, hang or read out of bounds, and what they return must keep their own promises.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "update/core/ProfileString.h"
#include "update/core/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TUpdateManifest manifest = ReadUpdateManifest(bytes, QStringLiteral("KorvelTV"));
  for (const QString* value :
       {&manifest.DownloadFileURL, &manifest.ReadmeFileURL, &manifest.UpdatePageURL,
        &manifest.Version, &manifest.CRC32Hash, &manifest.MD5Hash, &manifest.SHA1Hash}) {
    if (value->size() > TProfileFile::MaxValueLength) __builtin_trap();
    if (value->contains(u'\n') || value->contains(u'\r')) __builtin_trap();
  }
  // The first item of the file as a section name of its own: the reader must find its own heading.
  const TProfileFile file(bytes);
  (void)file.ReadString(QString(), QString());
  (void)file.ReadString(QStringLiteral("korveltv"), QStringLiteral("VERSION"));

  const QString name = FileNameFromURL(manifest.DownloadFileURL);
  if (name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..")) __builtin_trap();
  (void)IsNewerVersion(manifest.Version, QStringLiteral("9.0.0.17"));
  const QString readme = DecodeReadme(bytes);
  if (readme.contains(u'\r')) __builtin_trap();
  (void)ContentLengthFromHeader(readme.split(u'\n'));
  return 0;
}
