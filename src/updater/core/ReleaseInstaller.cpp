#include "updater/core/ReleaseInstaller.h"

#include <QDir>

#include "common/LeftOverTemporaries.h"
#include "common/ProgramFiles.h"
#include "platform/SafeFileIO.h"

namespace {

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

// A dangling link counts as there: it is replaced like a file. A path that cannot be looked at
// counts as not there.
bool Exists(const QString& path) {
  bool taken = false;
  return PathTaken(path, &taken) && taken;
}

// The permission bits of the file at path (a link's target), or -1.
int PermissionsOf(const QString& path) {
  int permissions = -1;
  FilePermissions(path, &permissions);
  return permissions;
}

}  // namespace

ReleaseInstaller::ReleaseInstaller(QString programFolder, ChangeHook beforeEachChange)
    : folder_(std::move(programFolder)), beforeEachChange_(std::move(beforeEachChange)) {}

QString ReleaseInstaller::PathOf(const QString& name) const { return QDir(folder_).filePath(name); }

bool ReleaseInstaller::Install(const ReleaseArchive& release, QString* error) {
  journal_ = InstallJournal();
  journal_.version = release.version;
  for (const ReleaseEntry& entry : release.entries) {
    if (!ReleaseArchive::ReleaseFiles().contains(entry.name))
      return Fail(error, QStringLiteral("\"%1\" is not part of a release").arg(entry.name));
    journal_.files.append({entry.name, Exists(PathOf(entry.name))});
  }
  if (!Stage(release.entries, error)) return false;

  // The commit point: once this journal is on disk the folder will hold the new release, whatever
  // happens to this process.
  journal_.step = InstallJournal::Step::Install;
  QString reason;
  if (!journal_.WriteTo(folder_, &reason)) {
    JournalFiles::RemoveStaged(folder_);
    InstallJournal::RemoveFrom(folder_, nullptr);
    return Fail(error, reason + QStringLiteral("; nothing was changed"));
  }
  bool programReplaced = false;
  if (RollForward(&programReplaced, &reason)) return true;

  // A rename that fails (a file system gone read-only) would leave two releases mixed: the files
  // already renamed go back.
  journal_.step = InstallJournal::Step::RollBack;
  QString backError;
  const bool back = journal_.WriteTo(folder_, &backError) && PutBack(&programReplaced, &backError);
  return Fail(error, reason + QStringLiteral("; ") +
                         (back ? QStringLiteral("the previous files are back in place")
                               : QStringLiteral("putting the previous files back failed too: ") +
                                     backError));
}

// Everything the renames need, written whole and synced, while no installed file changes yet.
bool ReleaseInstaller::Stage(const QList<ReleaseEntry>& entries, QString* error) {
  JournalFiles::RemoveStaged(folder_);  // what an earlier run left
  journal_.step = InstallJournal::Step::Stage;
  if (!journal_.WriteTo(folder_, error)) return false;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ReleaseEntry& entry = entries[i];
    const QString path = PathOf(entry.name);
    int permissions = entry.mode & 0777;
    QString reason;
    QString failure;
    if (journal_.files[i].existed) {
      // A file that is there keeps its permissions, and so does its copy.
      QByteArray old;
      permissions = PermissionsOf(path);
      const QString copy = InstallJournal::StagedPreviousName(entry.name);
      if (!ReadRegularFile(path, &old, &reason, ReleaseArchive::kMaxArchiveBytes))
        failure = QStringLiteral("cannot read %1: %2").arg(entry.name, reason);
      else if (!WriteFreshFileSynced(PathOf(copy), old, permissions, &reason))
        failure = QStringLiteral("cannot write %1: %2").arg(copy, reason);
    }
    const QString staged = InstallJournal::StagedName(entry.name);
    if (failure.isEmpty() &&
        !WriteFreshFileSynced(PathOf(staged), entry.bytes, permissions, &reason))
      failure = QStringLiteral("cannot write %1: %2").arg(staged, reason);
    if (!failure.isEmpty()) {
      JournalFiles::RemoveStaged(folder_);
      InstallJournal::RemoveFrom(folder_, nullptr);
      return Fail(error, failure + QStringLiteral("; nothing was changed"));
    }
  }
  // The staged files' names reach the disk before the journal that relies on them.
  SyncFolder(folder_);
  return true;
}

bool ReleaseInstaller::RollBack(QString* error) {
  if (journal_.files.isEmpty()) return true;
  journal_.step = InstallJournal::Step::RollBack;
  if (!journal_.WriteTo(folder_, error)) return false;
  bool programReplaced = false;
  return PutBack(&programReplaced, error);
}

bool ReleaseInstaller::Finish(const InstallJournal& journal, bool* programReplaced,
                              QString* error) {
  journal_ = journal;
  *programReplaced = false;
  switch (journal.step) {
    case InstallJournal::Step::Stage:
      return End(error);
    case InstallJournal::Step::Install:
      return RollForward(programReplaced, error);
    case InstallJournal::Step::RollBack:
      return PutBack(programReplaced, error);
  }
  return false;
}

// Every rename still to do. One that was done is not found again, so this can be repeated after
// a kill at any point.
bool ReleaseInstaller::RollForward(bool* programReplaced, QString* error) {
  for (const JournalEntry& file : journal_.files) {
    const QString stagedPrevious = InstallJournal::StagedPreviousName(file.name);
    const QString previous = InstallJournal::PreviousName(file.name);
    const QString staged = InstallJournal::StagedName(file.name);
    if (file.existed) {
      if (Exists(PathOf(stagedPrevious)) && !Rename(stagedPrevious, previous, error)) return false;
    } else if (Exists(PathOf(previous)) && !Remove(previous, error)) {
      // A copy left by an earlier update would be mistaken for this one's.
      return false;
    }
    if (Exists(PathOf(staged))) {
      if (!Rename(staged, file.name, error)) return false;
      if (file.name == ProgramFileName()) *programReplaced = true;
    }
  }
  return End(error);
}

// Each file back as "<name>.previous" has it, by way of "<name>.new", or removed when it was not
// there before. A file that is back already is left alone, so this too can be repeated.
bool ReleaseInstaller::PutBack(bool* programReplaced, QString* error) {
  bool ok = true;
  for (const JournalEntry& file : journal_.files) {
    const QString stagedPrevious = InstallJournal::StagedPreviousName(file.name);
    const QString previous = InstallJournal::PreviousName(file.name);
    const QString path = PathOf(file.name);
    QString reason;
    bool done = true;
    if (file.existed) {
      // An install that stopped halfway may not have renamed this copy yet; that file is then
      // still the old one, and the copy takes its place as "<name>.previous" first, so that a
      // repeat after a kill reads the right one.
      if (Exists(PathOf(stagedPrevious))) done = Rename(stagedPrevious, previous, &reason);
      QByteArray old;
      QByteArray current;
      const int permissions = PermissionsOf(PathOf(previous));
      done = done &&
             ReadRegularFile(PathOf(previous), &old, &reason, ReleaseArchive::kMaxArchiveBytes);
      const bool back =
          done && PermissionsOf(path) == permissions &&
          ReadRegularFile(path, &current, nullptr, ReleaseArchive::kMaxArchiveBytes) &&
          current == old;
      if (done && !back) {
        const QString staged = InstallJournal::StagedName(file.name);
        done = WriteFreshFileSynced(PathOf(staged), old, permissions, &reason) &&
               Rename(staged, file.name, &reason);
        if (done && file.name == ProgramFileName()) *programReplaced = true;
      }
    } else {
      if (Exists(PathOf(previous))) done = Remove(previous, &reason);
      if (done && Exists(path)) {
        done = Remove(file.name, &reason);
        if (done && file.name == ProgramFileName()) *programReplaced = true;
      }
    }
    if (!done && ok) {
      ok = false;
      Fail(error, QStringLiteral("%1: %2").arg(file.name, reason));
    }
  }
  // A failure keeps the journal: the next start tries again.
  return ok && End(error);
}

// The release is whole: the staged files that were not needed go, and then the journal.
bool ReleaseInstaller::End(QString* error) {
  SyncFolder(folder_);
  JournalFiles::RemoveStaged(folder_);
  if (beforeEachChange_) beforeEachChange_();
  return InstallJournal::RemoveFrom(folder_, error);
}

bool ReleaseInstaller::Rename(const QString& from, const QString& to, QString* error) {
  if (beforeEachChange_) beforeEachChange_();
  QString reason;
  if (RenameReplacing(PathOf(from), PathOf(to), &reason)) return true;
  // Windows refuses to replace the file of a program that runs (this updater, the log-on start)
  // but lets it be renamed: it goes aside, the new file takes its name, and the program removes
  // the aside copy at its next start. A kill in between leaves the name free, which the journal's
  // repeat fills.
  if (ReleaseArchive::ReleaseFiles().contains(to) && Exists(PathOf(to))) {
    const QString aside = AsideCopyName(to);
    if (RenameReplacing(PathOf(to), PathOf(aside), nullptr)) {
      if (RenameReplacing(PathOf(from), PathOf(to), &reason)) return true;
      RenameReplacing(PathOf(aside), PathOf(to), nullptr);
    }
  }
  return Fail(error, QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, reason));
}

bool ReleaseInstaller::Remove(const QString& name, QString* error) {
  if (beforeEachChange_) beforeEachChange_();
  QString reason;
  if (RemoveFileIfThere(PathOf(name), &reason)) return true;
  return Fail(error, QStringLiteral("cannot remove %1: %2").arg(name, reason));
}
