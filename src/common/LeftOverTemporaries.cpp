/*
 * Both removals share one scan of the folder and differ only in the name test handed to it. Those
 * tests look at names alone; what kind of entry it is gets settled when it is removed. New aside
 * names use the same infix, suffix length and characters that their test expects, so the two must
 * change together.
 */
#include "common/LeftOverTemporaries.h"

#include <QDir>
#include <QRandomGenerator>

#include <functional>

#include "platform/SafeFileIO.h"

namespace {

// ASCII only: QChar's own letter test would also accept accented letters, which the suffix never
// holds.
bool IsSuffixCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

constexpr QStringView kAsideInfix = u".aside-";

QStringList RemoveMatching(const QString& folder, const QStringList& baseNames,
                           const std::function<bool(QStringView, QStringView)>& matches) {
  QStringList removed;
  const QDir dir(folder);
  // Hidden and system entries too: the names are matched below, the kinds checked on removal.
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ours = false;
    for (const QString& base : baseNames) ours = ours || matches(entry, base);
    // An entry that cannot be removed is left out of the result, and the scan goes on.
    if (ours && RemoveRegularFile(dir.filePath(entry))) removed.append(entry);
  }
  return removed;
}

bool EndsInSuffix(QStringView name, qsizetype prefixLength) {
  if (name.size() != prefixLength + kAtomicWriteSuffixLength) return false;
  for (QChar c : name.last(kAtomicWriteSuffixLength))
    if (!IsSuffixCharacter(c)) return false;
  return true;
}

}  // namespace

bool IsAtomicWriteTemporaryOf(QStringView name, QStringView baseName) {
  const qsizetype suffix = kAtomicWriteSuffixLength;
  // The exact length comes first: it keeps the index and last() below within the name.
  if (baseName.isEmpty() || name.size() != baseName.size() + 1 + suffix) return false;
  if (!name.startsWith(baseName) || name[baseName.size()] != u'.') return false;
  for (QChar c : name.last(suffix))
    if (!IsSuffixCharacter(c)) return false;
  return true;
}

QStringList RemoveLeftOverTemporaries(const QString& folder, const QStringList& baseNames) {
  return RemoveMatching(folder, baseNames, IsAtomicWriteTemporaryOf);
}

QString AsideCopyName(const QString& baseName) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString name = baseName;
  name += kAsideInfix;
  // bounded(62) gives 0 to 61, so the array's closing NUL is never picked.
  for (qsizetype i = 0; i < kAtomicWriteSuffixLength; ++i)
    name += QChar::fromLatin1(kLetters[QRandomGenerator::global()->bounded(62)]);
  return name;
}

bool IsAsideCopyOf(QStringView name, QStringView baseName) {
  if (baseName.isEmpty() || !name.startsWith(baseName) ||
      !name.sliced(baseName.size()).startsWith(kAsideInfix))
    return false;
  // For "KorvelUpdater.exe.aside-a1B2c3" the prefix is 17 + 7 = 24, leaving six characters.
  return EndsInSuffix(name, baseName.size() + kAsideInfix.size());
}

QStringList RemoveAsideCopies(const QString& folder, const QStringList& baseNames) {
  return RemoveMatching(folder, baseNames, IsAsideCopyOf);
}
