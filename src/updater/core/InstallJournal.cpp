/*
 * Converts the install journal between its struct and its text form, and replaces or removes it in
 * the program folder. FromText is deliberately stricter than ToText, which writes the fields
 * unchecked, so a journal with a bad version, a foreign name or no files can be written but not
 * read back. WriteTo goes through a staged file and a rename, and RemoveStaged clears what a
 * stopped run left under the staged names.
 */
#include "updater/core/InstallJournal.h"

#include <QDir>
#include <QSet>

#include "platform/SafeFileIO.h"
#include "updater/core/ReleaseArchive.h"

namespace {

constexpr char kMagicLine[] = "KORVELTV-JOURNAL 1";
constexpr qsizetype kMaxJournalBytes = 4096;
constexpr qsizetype kMaxVersionLength = 32;

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

// These words must stay equal to those FromText compares with, or a journal written here is
// refused later.
QByteArray StepWord(InstallJournal::Step step) {
  switch (step) {
    case InstallJournal::Step::Stage:
      return "stage";
    case InstallJournal::Step::Install:
      return "install";
    case InstallJournal::Step::RollBack:
      return "rollback";
  }
  return QByteArray();
}

// Digits and full stops, as a release's version line.
bool ValidVersion(const QByteArray& text) {
  if (text.isEmpty() || text.size() > kMaxVersionLength) return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

QString JournalPath(const QString& programFolder) {
  return QDir(programFolder).filePath(InstallJournal::FileName());
}

}  // namespace

QByteArray InstallJournal::ToText() const {
  QByteArray text = QByteArray(kMagicLine) + '\n';
  text += "step " + StepWord(step) + '\n';
  text += "version " + version.toUtf8() + '\n';
  for (const JournalEntry& file : files)
    text += (file.existed ? "existed " : "absent ") + file.name.toUtf8() + '\n';
  return text + "end\n";
}

bool InstallJournal::FromText(const QByteArray& text, InstallJournal* out, QString* error) {
  if (text.size() > kMaxJournalBytes) return Fail(error, QStringLiteral("the journal is too long"));
  // ToText ends with a line end, so a text without one has lost its tail.
  if (!text.endsWith('\n')) return Fail(error, QStringLiteral("the journal is cut short"));
  // The final line end is left out so that split gives "end" as the last item, not an empty one.
  const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
  // Four lines are the minimum for the heading, step, version and end; a journal of just these
  // passes here and is refused below for naming no files.
  if (lines.size() < 4 || lines.first() != kMagicLine || lines.last() != "end")
    return Fail(error, QStringLiteral("not a journal of this updater"));

  InstallJournal journal;
  const QByteArray& stepLine = lines[1];
  if (stepLine == "step stage")
    journal.step = Step::Stage;
  else if (stepLine == "step install")
    journal.step = Step::Install;
  else if (stepLine == "step rollback")
    journal.step = Step::RollBack;
  else
    return Fail(error, QStringLiteral("an unknown step in the journal"));

  const QByteArray& versionLine = lines[2];
  // 8 is the length of "version " with its space.
  if (!versionLine.startsWith("version ") || !ValidVersion(versionLine.sliced(8)))
    return Fail(error, QStringLiteral("no valid version in the journal"));
  journal.version = QString::fromLatin1(versionLine.sliced(8));

  QSet<QString> seen;
  // Starts after the three fixed lines and stops before "end".
  for (qsizetype i = 3; i < lines.size() - 1; ++i) {
    const QByteArray& line = lines[i];
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.first(space);
    // Everything after the first space is the name, so a trailing blank makes it a different name
    // and the line is refused.
    const QString name = space < 0 ? QString() : QString::fromUtf8(line.sliced(space + 1));
    // Only release names: a journal that names anything else never makes us rename it.
    if ((word != "existed" && word != "absent") || !ReleaseArchive::ReleaseFiles().contains(name) ||
        seen.contains(name))
      return Fail(error, QStringLiteral("a damaged file line in the journal"));
    seen.insert(name);
    journal.files.append({name, word == "existed"});
  }
  // Only past this last check is *out assigned, so a failed read leaves the caller's journal as it
  // was.
  if (journal.files.isEmpty()) return Fail(error, QStringLiteral("the journal names no files"));
  *out = std::move(journal);
  return true;
}

bool InstallJournal::WriteTo(const QString& programFolder, QString* error) const {
  const QString path = JournalPath(programFolder);
  // The staged name is in the same folder, so the rename stays within one file system and a
  // stopped write leaves the previous journal in place.
  const QString staged = StagedName(path);
  QString reason;
  if (!WriteFreshFileSynced(staged, ToText(), 0644, &reason))
    return Fail(error, QStringLiteral("cannot write the journal: ") + reason);
  if (!RenameReplacing(staged, path, &reason)) {
    // The old journal, if there is one, still stands; only the unused staged copy goes.
    RemoveFileIfThere(staged);
    return Fail(error, QStringLiteral("cannot write the journal: ") + reason);
  }
  SyncFolder(programFolder);
  return true;
}

bool InstallJournal::RemoveFrom(const QString& programFolder, QString* error) {
  QString reason;
  if (!RemoveFileIfThere(JournalPath(programFolder), &reason))
    return Fail(error, QStringLiteral("cannot remove the journal: ") + reason);
  SyncFolder(programFolder);
  return true;
}

namespace JournalFiles {

// The journal itself and the "<name>.previous" files are not in the list, so a rollback keeps its
// sources. Failed removals are not reported.
void RemoveStaged(const QString& programFolder) {
  const QDir folder(programFolder);
  QStringList names = {InstallJournal::StagedName(InstallJournal::FileName())};
  for (const QString& name : ReleaseArchive::ReleaseFiles())
    names << InstallJournal::StagedName(name) << InstallJournal::StagedPreviousName(name);
  for (const QString& name : names) RemoveFileIfThere(folder.filePath(name));
}

}  // namespace JournalFiles
