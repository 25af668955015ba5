/*
 * Answers from one process-wide override when set, otherwise from the application's directory,
 * which needs an existing application object; either way the result ends in a slash.
 */
#include "common/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString& overrideFolder() {
  static QString folder;
  return folder;
}

QString withSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}
}  // namespace

QString ProgramFolder() {
  if (!overrideFolder().isEmpty()) return overrideFolder();
  return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolderForTesting(const QString& folder) {
  overrideFolder() = folder.isEmpty() ? QString() : withSlash(folder);
}
