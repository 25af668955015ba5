/*
 * Turns the bytes of an update manifest into values and supplies the text rules for using them:
 * which section belongs to the running program, whether a version is newer, and how sizes, file
 * names, length headers and readme texts are read or written. Apart from the ManifestSection
 * variable the functions keep no state, and bad input gives an empty or zero result.
 */
#include "update/core/UpdateManifest.h"

#include <QFileInfo>

#include "common/TextEncodings.h"
#include "update/core/ProfileString.h"

QString ManifestSection;

TUpdateManifest ReadUpdateManifest(QByteArrayView bytes, const QString& section) {
  // A missing section is no error: every field simply comes back empty.
  const TProfileFile file(bytes);
  auto read = [&](const char* key) { return file.ReadString(section, QString::fromLatin1(key)); };
  TUpdateManifest manifest;
  manifest.DownloadFileURL = read("DownloadFileURL");
  manifest.ReadmeFileURL = read("ReadmeFileURL");
  manifest.UpdatePageURL = read("UpdatePageURL");
  manifest.Version = read("Version");
  manifest.CRC32Hash = read("CRC32Hash");
  manifest.MD5Hash = read("MD5Hash");
  manifest.SHA1Hash = read("SHA1Hash");
  return manifest;
}

namespace {
// The part after the last folder separator of either kind.
QString WithoutFolder(const QString& path) {
  // Without any separator both searches give -1, so the cut falls at 0 and the whole name stays.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}
}  // namespace

// "/opt/Tool.v2.exe" gives "Tool"; "rundll32.exe" followed by "C:\x\Mod.dll,Start" gives "Mod".
// Without a comma in that second argument the section name is empty.
QString ManifestSectionFor(const QStringList& arguments) {
  QString name = WithoutFolder(arguments.value(0));
  if (name == QLatin1String("rundll32.exe")) {
    const QString module = arguments.value(1);
    const qsizetype comma = module.indexOf(u',');
    name = WithoutFolder(comma < 0 ? QString() : module.left(comma));
  }
  const qsizetype dot = name.indexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

bool IsNewerVersion(const QString& running, const QString& offered) {
  // Equal texts are not newer, and neither is an empty offered version.
  return QString::compare(running, offered, Qt::CaseSensitive) < 0;
}

namespace {

QString Grouped(qint64 number, const QLocale& locale) {
  const QString digits = QString::number(number);
  const QString separator = locale.groupSeparator();
  QString text;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: 1234567 gets one before the
    // 2 and one before the 5. A minus sign would be counted as a digit, but FormatFileSize raises
    // negative sizes to 0 first.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  return text;
}

}  // namespace

QString FormatFileSize(qint64 size, TVexaAppUpdateFileSizeUnit unit, const QLocale& locale) {
  constexpr qint64 kKB = 1024;
  constexpr qint64 kMB = kKB * 1024;
  constexpr qint64 kGB = kMB * 1024;
  size = std::max<qint64>(size, 0);
  auto in = [&](qint64 unitSize, const char* suffix) {
    return Grouped(size / unitSize, locale) + QLatin1Char(' ') + QLatin1String(suffix);
  };
  // In a fixed unit every size from one byte up to one whole unit counts as one unit.
  auto fixed = [&](qint64 unitSize, const char* suffix) {
    if (size == 0) return QStringLiteral("0 ") + QLatin1String(suffix);
    if (size < unitSize) return QStringLiteral("1 ") + QLatin1String(suffix);
    return in(unitSize, suffix);
  };
  switch (unit) {
    case TVexaAppUpdateFileSizeUnit::Auto:
      if (size == 0) return QStringLiteral("0 B");
      // The upper bounds are inclusive and division truncates: 1024 is still shown in bytes, 1025
      // becomes "1 KB".
      if (size <= kKB) return in(1, "B");
      if (size <= kMB) return in(kKB, "KB");
      if (size <= kGB) return in(kMB, "MB");
      return in(kGB, "GB");
    case TVexaAppUpdateFileSizeUnit::Bytes:
      return fixed(1, "B");
    case TVexaAppUpdateFileSizeUnit::KiloBytes:
      return fixed(kKB, "KB");
    case TVexaAppUpdateFileSizeUnit::MegaBytes:
      return fixed(kMB, "MB");
    case TVexaAppUpdateFileSizeUnit::GigaBytes:
      return fixed(kGB, "GB");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

QString FileNameFromURL(const QString& url) {
  // A URL ending in "/" gives an empty name, which CreateTargetFile refuses; a query after the
  // name stays part of it.
  QString name = url.mid(url.lastIndexOf(u'/') + 1);
  name = name.mid(name.lastIndexOf(u'\\') + 1);
  if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return name;
}

int ContentLengthFromHeader(const QStringList& lines) {
  for (const QString& line : lines) {
    if (!line.toLower().startsWith(QLatin1String("content-length: "))) continue;
    bool ok = false;
    // 16 is the length of "content-length: ". A number such as 3000000000 does not fit an int and
    // gives 0, without trying later lines.
    const int size = line.mid(16).toInt(&ok);
    return ok ? size : 0;
  }
  return 0;
}

QString DecodeReadme(QByteArrayView bytes) {
  QString text = DecodeByByteOrderMark(bytes);
  // The pairs must go first, or each "\r\n" would become two line ends.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  // Just one line end is dropped, so a blank last line survives.
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}
