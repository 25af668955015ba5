#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the updater is doing to a program folder, written down before it changes anything, so that
// a run killed halfway (a systemd stop, a power cut) can be finished by whichever program takes
// the folder's lock next. It is the file "KorvelUpdater.journal" in the program folder:
//
//   KORVELTV-JOURNAL 1\n
//   step install\n             stage, install or rollback (see below)
//   version 1.0.0.1\n          the release being installed or taken out again
//   existed KorvelTV.bin\n     one line a release file: "existed" when the folder had it before
//   absent README.md\n         the install, "absent" when it did not
//   end\n
//
// Its steps:
//   stage     the new files are being written as "<name>.new" and copies of the current ones as
//             "<name>.previous.new"; no installed file has changed, so finishing it means
//             removing those.
//   install   every staged file is complete and synced: finishing it renames each
//             "<name>.previous.new" to "<name>.previous" and each "<name>.new" to "<name>". A
//             rename already done is simply not found again, so it can be finished any number
//             of times.
//   rollback  the files of the release before are being put back from "<name>.previous"; finishing
//             it puts back what is not back yet.
struct JournalEntry {
  QString name;
  bool existed = false;
};

struct InstallJournal {
  enum class Step { Stage, Install, RollBack };

  Step step = Step::Stage;
  QString version;
  QList<JournalEntry> files;

  static QString FileName() { return QStringLiteral("KorvelUpdater.journal"); }
  // The program's own file: a running program must know when finishing a journal replaced it.
  // The names the updater writes before renaming them into place. They are fixed, so that a
  // later run finds and removes what a killed one left.
  static QString StagedName(const QString& name) { return name + QStringLiteral(".new"); }
  static QString StagedPreviousName(const QString& name) {
    return name + QStringLiteral(".previous.new");
  }
  static QString PreviousName(const QString& name) { return name + QStringLiteral(".previous"); }

  QByteArray ToText() const;
  // Reads the text above; false with the reason in *error for anything else, so that a damaged
  // journal is never half understood.
  static bool FromText(const QByteArray& text, InstallJournal* out, QString* error);

  // Replaces the folder's journal by this one, synced to disk with the folder.
  bool WriteTo(const QString& programFolder, QString* error) const;
  // Removes the folder's journal, synced to disk with the folder.
  static bool RemoveFrom(const QString& programFolder, QString* error);
};

namespace JournalFiles {
// Removes every staged file of the release names and of the journal; nothing else.
void RemoveStaged(const QString& programFolder);
}  // namespace JournalFiles
