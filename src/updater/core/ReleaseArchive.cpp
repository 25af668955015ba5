/*
 * Writes and reads the single file that carries a release. SignedPart builds the header and the
 * contents that a signature then covers; Parse goes the other way. Parse first reads the header up
 * to its end line, with ParseEntryLine judging each file line, and copies file bytes only once the
 * announced sizes match the archive's length exactly. ReleaseFiles decides both which names are
 * foreign and which are lacking. The signature is only counted in the length, so a parsed release
 * is not yet a verified one.
 */
#include "updater/core/ReleaseArchive.h"

#include "common/ProgramFiles.h"

#include <QSet>

namespace {

constexpr QByteArrayView kMagicLine = "KORVELTV-RELEASE 1";
constexpr QByteArrayView kVersionPrefix = "version ";
constexpr QByteArrayView kEndLine = "end";
constexpr qsizetype kMaxVersionLength = 32;
// Twelve digits give at most 999999999999, which fits qint64, and seven octal digits at most
// 2097151, which fits int, so neither conversion can overflow.
constexpr qsizetype kMaxSizeDigits = 12;
constexpr qsizetype kMaxModeDigits = 7;

// The type bits of st_mode: 0100755 & 0170000 leaves 0100000, a regular file, while 0120777 leaves
// 0120000, a symbolic link.
constexpr int kTypeMask = 0170000;
constexpr int kRegularFile = 0100000;

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

QString TypeName(int type) {
  switch (type) {
    case 0120000:
      return QStringLiteral("a symbolic link");
    case 0040000:
      return QStringLiteral("a folder");
    case 0020000:
      return QStringLiteral("a character device");
    case 0060000:
      return QStringLiteral("a block device");
    case 0010000:
      return QStringLiteral("a FIFO");
    case 0140000:
      return QStringLiteral("a socket");
    default:
      return QStringLiteral("not a regular file");
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// True for an empty text, so callers test for that themselves.
bool AllOf(QByteArrayView text, bool (*accept)(char)) {
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

// A version is what the update check compares: digits and full stops, nothing else.
bool ValidVersion(QByteArrayView text) {
  if (text.isEmpty() || text.size() > kMaxVersionLength) return false;
  return AllOf(text, [](char c) { return IsDigit(c) || c == '.'; });
}

// Why a name may not be installed, or empty when it may. The checks for paths come first so
// that the log names the real attempt, not merely an unknown name.
QString NameProblem(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("an empty name");
  if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name[1] == u':'))
    return QStringLiteral("an absolute path");
  // Either slash ends a part, and the loop runs one past the last character so that the final part
  // is tested too. In "a/.." the part starting at 2 is ".." and is refused; "a..b" has no such
  // part.
  qsizetype start = 0;
  for (qsizetype i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == u'/' || name[i] == u'\\') {
      if (QStringView(name).mid(start, i - start) == u"..")
        return QStringLiteral("\"..\" in its path");
      start = i + 1;
    }
  }
  if (!ReleaseArchive::ReleaseFiles().contains(name))
    return QStringLiteral("a file that is not part of a release");
  return QString();
}

struct HeaderLine {
  int mode = 0;
  qint64 size = 0;
  QString name;
};

// Splits at the first two blanks only; further ones belong to the name. *out is filled along the
// way and counts only when this returns true.
bool ParseEntryLine(QByteArrayView line, HeaderLine* out, QString* error) {
  const qsizetype firstBlank = line.indexOf(' ');
  const qsizetype secondBlank = firstBlank < 0 ? -1 : line.indexOf(' ', firstBlank + 1);
  if (secondBlank < 0) return Fail(error, QStringLiteral("a malformed file line"));
  const QByteArrayView mode = line.first(firstBlank);
  const QByteArrayView size = line.sliced(firstBlank + 1, secondBlank - firstBlank - 1);
  const QByteArrayView name = line.sliced(secondBlank + 1);
  if (mode.isEmpty() || mode.size() > kMaxModeDigits || !AllOf(mode, IsOctalDigit) ||
      size.isEmpty() || size.size() > kMaxSizeDigits || !AllOf(size, IsDigit))
    return Fail(error, QStringLiteral("a malformed file line"));
  // "0100644" passes the digit test but is written back as "100644", so the comparison below
  // refuses it.
  out->mode = mode.toInt(nullptr, 8);
  out->size = size.toLongLong();
  // One way only to write each number (no leading zeros), so that a header has one reading.
  if (QByteArray::number(out->mode, 8) != mode || QByteArray::number(out->size) != size)
    return Fail(error, QStringLiteral("a malformed file line"));
  out->name = QString::fromUtf8(name);
  // Bytes that are not UTF-8 became the replacement character, so they are refused here too. This
  // comes before the name is quoted in a message, which keeps line breaks out of it.
  for (QChar c : out->name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
      return Fail(error, QStringLiteral("a file name with control characters"));
  }
  const QString shown = QStringLiteral("\"%1\"").arg(out->name);
  const QString problem = NameProblem(out->name);
  if (!problem.isEmpty()) return Fail(error, QStringLiteral("entry %1: %2").arg(shown, problem));
  if ((out->mode & kTypeMask) != kRegularFile)
    return Fail(error, QStringLiteral("entry %1: %2").arg(shown, TypeName(out->mode & kTypeMask)));
  // The mask keeps the setuid, setgid and sticky bits, so 0104755 gives 04755 and is refused.
  const int permissions = out->mode & 07777;
  if (permissions != 0644 && permissions != 0755)
    return Fail(
        error,
        QStringLiteral("entry %1: mode %2 not allowed").arg(shown, QString::number(out->mode, 8)));
  if (out->size > ReleaseArchive::kMaxArchiveBytes)
    return Fail(error, QStringLiteral("entry %1: too large").arg(shown));
  return true;
}

}  // namespace

// Built once, on the first call. Parse demands every name listed here, so adding one makes it
// refuse archives packed without it.
const QStringList& ReleaseArchive::ReleaseFiles() {
  // Where the system has no user service manager, the program's own log-on start belongs to the
  // release too (Windows: KorvelTVStart.exe). The DLLs beside the programs are not part of it:
  // they stay as installed.
  static const QStringList files = [] {
    QStringList names = {ProgramFileName(), UpdaterFileName(), FeedCheckFileName()};
    if (!SupervisorFileName().isEmpty()) names.append(SupervisorFileName());
    names.append(QStringLiteral("README.md"));
    return names;
  }();
  return files;
}

// Sizes come from the bytes themselves, and both loops keep the same order, because Parse finds
// each file only by adding up the sizes before it.
QByteArray ReleaseArchive::SignedPart(const QString& version, const QList<ReleaseEntry>& entries) {
  QByteArray out;
  out += kMagicLine.toByteArray() + '\n';
  out += kVersionPrefix.toByteArray() + version.toUtf8() + '\n';
  for (const ReleaseEntry& entry : entries) {
    out += QByteArray::number(entry.mode, 8) + ' ' + QByteArray::number(entry.bytes.size()) + ' ' +
           entry.name.toUtf8() + '\n';
  }
  out += kEndLine.toByteArray() + '\n';
  for (const ReleaseEntry& entry : entries) out += entry.bytes;
  return out;
}

bool ReleaseArchive::Parse(QByteArrayView archive, ReleaseArchive* out, QString* error) {
  out->version.clear();
  out->entries.clear();
  if (archive.size() > kMaxArchiveBytes)
    return Fail(error, QStringLiteral("the file is too large"));

  QList<HeaderLine> lines;
  QSet<QString> seen;
  qsizetype position = 0;
  bool ended = false;
  for (int lineNumber = 0; !ended; ++lineNumber) {
    const qsizetype newline = archive.indexOf('\n', position);
    // The limit is on the position in the whole file, so all lines up to and including "end" share
    // 4096 bytes.
    if (newline < 0 || newline >= kMaxHeaderBytes) {
      return Fail(error, archive.size() < kMaxHeaderBytes && newline < 0
                             ? QStringLiteral("the file is truncated")
                             : QStringLiteral("the header has no end"));
    }
    const QByteArrayView line = archive.sliced(position, newline - position);
    position = newline + 1;
    if (lineNumber == 0) {
      if (line != kMagicLine) return Fail(error, QStringLiteral("not a Korvel TV release file"));
    } else if (lineNumber == 1) {
      if (!line.startsWith(kVersionPrefix) || !ValidVersion(line.sliced(kVersionPrefix.size())))
        return Fail(error, QStringLiteral("no valid version line"));
      out->version = QString::fromLatin1(line.sliced(kVersionPrefix.size()));
    } else if (line == kEndLine) {
      ended = true;
    } else {
      HeaderLine entry;
      if (!ParseEntryLine(line, &entry, error)) return false;
      if (seen.contains(entry.name))
        return Fail(error, QStringLiteral("entry \"%1\" appears twice").arg(entry.name));
      seen.insert(entry.name);
      lines.append(entry);
    }
  }
  // Foreign and repeated names were refused above, so after this check the names seen are exactly
  // the list, in whatever order.
  for (const QString& name : ReleaseFiles()) {
    if (!seen.contains(name))
      return Fail(error, QStringLiteral("the release lacks \"%1\"").arg(name));
  }

  // Each size is bounded and names are unique, so the sum cannot overflow.
  qint64 expected = position + kSignatureBytes;
  // With a header of 200 bytes and sizes 10, 20, 30 and 40, expected is 200 + 64 + 100 = 364. The
  // files then start at 200, 210, 230 and 260 and end at 300, just before the signature.
  for (const HeaderLine& line : lines) expected += line.size;
  if (archive.size() < expected) return Fail(error, QStringLiteral("the file is truncated"));
  if (archive.size() > expected)
    return Fail(error,
                QStringLiteral("the file has %1 bytes too many").arg(archive.size() - expected));

  // Entries are filled only now, so a failure leaves them empty, though version may already be
  // set. The exact length check keeps each slice inside the archive.
  for (const HeaderLine& line : lines) {
    out->entries.append({line.name, line.mode, archive.sliced(position, line.size).toByteArray()});
    position += line.size;
  }
  return true;
}
