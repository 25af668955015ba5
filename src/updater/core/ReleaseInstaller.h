#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "updater/core/ReleaseArchive.h"

// Puts the files of a release into a program folder and can put the previous ones back.
//
// Each file is written beside its target and renamed over it, so a file is always either the old
// one or the new one, whole. Before any program file changes, the files that are there are kept
// as "<name>.previous". Only the release's own names are ever written: the settings files and the
// data folder beside them are out of reach.
class ReleaseInstaller {
 public:
  explicit ReleaseInstaller(QString programFolder);

  // Installs the entries. On failure (a full disk, a folder not writable) every file already
  // replaced is put back and *error says what happened; the program files are then as before.
  bool Install(const QList<ReleaseEntry>& entries, QString* error);

  // Puts back the files as they were before Install (a file that was not there is removed).
  // Goes on after a failure and reports the first one.
  bool RollBack(QString* error);

 private:
  struct Previous {
    QString name;
    bool existed = false;
    int permissions = 0644;
    QByteArray bytes;
  };

  QString PathOf(const QString& name) const;
  bool Restore(qsizetype count, QString* error);

  QString folder_;
  QList<Previous> previous_;
};
