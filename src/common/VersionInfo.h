#pragma once

#include <QString>
#include <QStringList>

// Reads a program file's version information into name=value entries. Our programs carry their
// version compiled in rather than in a resource, so the program's own file yields the build's
// version; any other file yields no entries.
class TVersionInfo {
 public:
  QString FileName;
  QStringList Infos;  // "InternalFileVersion=1.0.0.0"

  void ReadVersionInfo();
  QString Value(const QString& name) const;
};
