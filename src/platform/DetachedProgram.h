#pragma once

#include <QString>
#include <QStringList>

// Each system has its own file: DetachedProgram_<system>.cpp.
//
// Starts a program that outlives its starter: a session of its own, the given working folder, the
// arguments as a list (never a shell). Unlike QProcess::startDetached it keeps the child's process
// id, so the starter can tell whether the program ended soon after its start. The starter never
// kills it; when the starter ends first, the program goes on as a child of init.
class DetachedProgram {
 public:
  // False with the reason in *error when the program could not be started at all.
  bool Start(const QString& program, const QStringList& arguments, const QString& workingFolder,
             QString* error = nullptr);

  // Waits up to timeoutMs for the program to end. True when it ended (then *exitText says how);
  // false when it still runs at the deadline. A program that could not be watched counts as
  // running.
  bool EndedWithin(int timeoutMs, QString* exitText = nullptr);

  qint64 processId() const { return pid_; }

 private:
  qint64 pid_ = -1;
};

// Whether a process with this id is there, also one of another user that may not be signalled.
bool ProcessRuns(qint64 pid);

// Runs programFile in place of this process, with the arguments this process was started with as
// the system gave them (Qt takes its own options out of argv). Files opened close-on-exec close.
// Returns only when that failed, with the reason in *error.
bool ReplaceThisProcess(const QString& programFile, QString* error = nullptr);

// Ends this process at once, as a kill from outside would: nothing is written, no handler runs.
[[noreturn]] void KillThisProcess();
