#include "platform/LeftOverTemporaries.h"

#include <QDir>
#include <QFile>

#include "platform/SafeFileIO.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool IsSuffixCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Removes the entry only while it is a regular file of its own, not a link.
bool RemoveRegularFile(const QString& path) {
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // unlink never follows a link: should one appear at the name now, the link goes, not its
  // target.
  return ::unlink(name.constData()) == 0;
#else
  const QFileInfo info(path);
  if (info.isSymLink() || info.isShortcut() || info.isJunction() || !info.isFile()) return false;
  return QFile::remove(path);
#endif
}

}  // namespace

bool IsAtomicWriteTemporaryOf(QStringView name, QStringView baseName) {
  const qsizetype suffix = kAtomicWriteSuffixLength;
  if (baseName.isEmpty() || name.size() != baseName.size() + 1 + suffix) return false;
  if (!name.startsWith(baseName) || name[baseName.size()] != u'.') return false;
  for (QChar c : name.last(suffix))
    if (!IsSuffixCharacter(c)) return false;
  return true;
}

QStringList RemoveLeftOverTemporaries(const QString& folder, const QStringList& baseNames) {
  QStringList removed;
  const QDir dir(folder);
  // Hidden and system entries too: the names are matched below, the kinds checked on removal.
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ours = false;
    for (const QString& base : baseNames) ours = ours || IsAtomicWriteTemporaryOf(entry, base);
    if (ours && RemoveRegularFile(dir.filePath(entry))) removed.append(entry);
  }
  return removed;
}
