/*
 * Finishes an update that stopped halfway, going by the journal in the program folder, and words
 * the result. The journal's step picks both the action reported here and the work ReleaseInstaller
 * does. Everything learned on the way goes into one outcome, filled as far as the run gets. The
 * start-up variant takes the same path, prints the line and, when the program's file was replaced,
 * hands the process over to the new file.
 */
#include "updater/core/InterruptedInstall.h"

#include <QByteArray>
#include <QDir>

#include <cstdio>

#include "common/ProgramFiles.h"
#include "platform/DetachedProgram.h"
#include "platform/SafeFileIO.h"
#include "updater/core/ReleaseInstaller.h"

namespace {

InterruptedInstallOutcome::Action ActionFor(InstallJournal::Step step) {
  switch (step) {
    case InstallJournal::Step::Stage:
      return InterruptedInstallOutcome::Action::Discarded;
    case InstallJournal::Step::Install:
      return InterruptedInstallOutcome::Action::RolledForward;
    case InstallJournal::Step::RollBack:
      return InterruptedInstallOutcome::Action::RolledBack;
  }
  return InterruptedInstallOutcome::Action::None;
}

}  // namespace

bool FinishInterruptedInstall(const QString& programFolder, InterruptedInstallOutcome* outcome,
                              const std::function<void()>& beforeEachChange) {
  *outcome = InterruptedInstallOutcome();
  const QString path = QDir(programFolder).filePath(InstallJournal::FileName());
  // The common case, at every start of the program: no journal, and nothing more to look at.
  // A journal that cannot even be looked for is read anyway, so that the failure is reported.
  bool taken = true;
  if (PathTaken(path, &taken) && !taken) return true;

  // Set before reading, so that a journal that is there but unreadable is still reported, with the
  // action left at None.
  outcome->found = true;
  QByteArray text;
  QString reason;
  if (!ReadRegularFile(path, &text, &reason, 4096) ||
      !InstallJournal::FromText(text, &outcome->journal, &reason)) {
    outcome->error = QStringLiteral("cannot read %1: %2").arg(InstallJournal::FileName(), reason);
    return false;
  }
  // Set before the work is done: after a failed Finish it names a step that is not complete, so
  // error has to be looked at first, as DescribeInterruptedInstall does.
  outcome->action = ActionFor(outcome->journal.step);
  ReleaseInstaller installer(programFolder, beforeEachChange);
  return installer.Finish(outcome->journal, &outcome->programReplaced, &outcome->error);
}

QString DescribeInterruptedInstall(const InterruptedInstallOutcome& outcome) {
  const QString version = outcome.journal.version;
  // A journal file that could not be read leaves the version empty, and the sentence then does
  // without it.
  if (!outcome.error.isEmpty())
    return version.isEmpty()
               ? QStringLiteral("cannot finish an interrupted update: ") + outcome.error
               : QStringLiteral("cannot finish the interrupted update to %1: %2")
                     .arg(version, outcome.error);
  switch (outcome.action) {
    case InterruptedInstallOutcome::Action::None:
      break;
    case InterruptedInstallOutcome::Action::Discarded:
      return QStringLiteral(
                 "removed the files of an update to %1 that was stopped before it "
                 "changed anything")
          .arg(version);
    case InterruptedInstallOutcome::Action::RolledForward:
      return QStringLiteral("finished the interrupted update to %1").arg(version);
    case InterruptedInstallOutcome::Action::RolledBack:
      return QStringLiteral("finished putting back the release that %1 replaced").arg(version);
  }
  return QString();
}

void FinishInterruptedInstallAtStart(const QString& programFolder) {
  InterruptedInstallOutcome outcome;
  FinishInterruptedInstall(programFolder, &outcome);
  if (!outcome.found) return;
  std::fprintf(stderr, "KorvelTV: %s\n", qPrintable(DescribeInterruptedInstall(outcome)));
  // Tested after a failed Finish too: the program's file may have been renamed before a later file
  // went wrong.
  if (!outcome.programReplaced) return;

  std::fflush(stderr);
  // The lock's file is closed on exec, so the new program takes the lock afresh.
  QString reason;
  ReplaceThisProcess(QDir(programFolder).filePath(ProgramFileName()), &reason);
  // Reached only when the new file could not take over; the caller then goes on in the old
  // process.
  std::fprintf(stderr, "KorvelTV: cannot run the new program file: %s\n", qPrintable(reason));
}
