#include "common/LeftOverTemporaries.h"

#include <QDir>

#include "platform/SafeFileIO.h"

namespace {

bool IsSuffixCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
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
