#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "updater/core/InstallJournal.h"
#include "updater/core/ReleaseArchive.h"

// Puts the files of a release into a program folder and can put the previous ones back, in a way
// that a kill at any moment cannot split (see InstallJournal.h).
//
// Every new file and a copy of every current one are first written whole beside their targets,
// under names of their own; only then does the journal say "install", and only then are they
// renamed into place: each current file becomes "<name>.previous", each new file "<name>". A run
// that ends before the journal leaves the old release whole; one that ends after it is finished
// by the next program that takes the folder's lock. Only the release's own names are ever
// written: the settings files and the data folder beside them are out of reach.
class ReleaseInstaller {
 public:
  // Called right before each change of an installed file (a rename or removal, and the removal of
  // the journal that ends an install or a rollback). The test build of the updater ends itself
  // there; the shipped one has none.
  using ChangeHook = std::function<void()>;

  explicit ReleaseInstaller(QString programFolder, ChangeHook beforeEachChange = {});

  // Installs the release. On failure (a full disk, a folder not writable) *error says what
  // happened and the program files are as before.
  bool Install(const ReleaseArchive& release, QString* error);

  // Puts back the files as they were before Install (a file that was not there is removed).
  // Goes on after a failure and reports the first one; the journal then stays, so that the next
  // start tries again.
  bool RollBack(QString* error);

  // Finishes what a journal found in the folder describes. *programReplaced tells whether
  // KorvelTV.bin was renamed over or removed. After a finished install, RollBack undoes it.
  bool Finish(const InstallJournal& journal, bool* programReplaced, QString* error);
  // Takes over an install that another installer finished from its journal, so that RollBack
  // can undo it.
  void Adopt(const InstallJournal& journal) { journal_ = journal; }

 private:
  QString PathOf(const QString& name) const;
  bool Stage(const QList<ReleaseEntry>& entries, QString* error);
  bool RollForward(bool* programReplaced, QString* error);
  bool PutBack(bool* programReplaced, QString* error);
  bool End(QString* error);
  bool Rename(const QString& from, const QString& to, QString* error);
  bool Remove(const QString& name, QString* error);

  QString folder_;
  ChangeHook beforeEachChange_;
  InstallJournal journal_;
};
