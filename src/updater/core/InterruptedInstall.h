#pragma once

#include <QString>
#include <functional>

#include "updater/core/InstallJournal.h"

// What FinishInterruptedInstall found and did.
struct InterruptedInstallOutcome {
  enum class Action {
    None,           // no journal, or one that could not be read
    Discarded,      // the files were still being staged: the old release stays, the staged go
    RolledForward,  // the install was past its commit point and is complete now
    RolledBack,     // the release before is back in place
  };

  bool found = false;  // the folder had a journal
  Action action = Action::None;
  InstallJournal journal;        // as read: the release's version and its files
  bool programReplaced = false;  // KorvelTV.bin is another file now
  QString error;                 // why it could not be finished; empty when it was
};

// Finishes an install or a rollback that a killed updater left, as its journal in the program
// folder says, and removes every file it staged. Both the updater and the program call it holding
// the folder's single-instance lock, before anything reads the release files. Without a journal
// it costs one look for the file and returns true. False with outcome->error when the journal
// cannot be read or a file step fails; the journal then stays for the next try.
bool FinishInterruptedInstall(const QString& programFolder, InterruptedInstallOutcome* outcome,
                              const std::function<void()>& beforeEachChange = {});

// One line that says what was found and done, for the updater's log or standard error.
QString DescribeInterruptedInstall(const InterruptedInstallOutcome& outcome);

// For the program, right after it took the folder's lock: finishes an interrupted install and
// says so on standard error. When that replaced the program's own file, the new file runs in
// place of this process, with the arguments this one was started with, and this does not return.
void FinishInterruptedInstallAtStart(const QString& programFolder);
