#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "common/ProgramFolder.h"

// A fresh program folder with the feed folder beneath it, made the program folder for the
// lifetime of the object.
class TempProgramFolder {
 public:
  TempProgramFolder() {
    QDir(dir_.path()).mkpath(QStringLiteral("KorvelTV/XML"));
    SetProgramFolderForTesting(dir_.path());
  }
  ~TempProgramFolder() { SetProgramFolderForTesting(QString()); }

  QString path(const QString& relative) const { return dir_.path() + u'/' + relative; }

  void write(const QString& relative, const QByteArray& bytes) const {
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write test file");
    file.write(bytes);
  }
  void remove(const QString& relative) const { QFile::remove(path(relative)); }

 private:
  QTemporaryDir dir_;
};
