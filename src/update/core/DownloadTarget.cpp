/*
 * Chooses the folder for a downloaded installation file and creates the file there. The chosen
 * folder always ends in a separator, which lets the path be made by plain joining.
 */
#include "update/core/DownloadTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/KorvelError.h"
#include "platform/SafeFileIO.h"
#include "platform/SystemFolders.h"

namespace {

QString WithSeparator(const QString& folder) {
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

[[noreturn]] void CannotCreate(const QString& path, const QString& reason) {
  // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
  // the reason.
  throw KorvelError(
      QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace

QString DownloadTargetFolder() {
  const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QStringList candidates;
  // An empty base would turn into "/" and yield folders at the root.
  if (!appData.isEmpty()) {
    candidates << WithSeparator(appData) + QStringLiteral("Downloaded Installations/")
               << WithSeparator(appData) + QStringLiteral("Temp/");
  }
  if (const QString windows = WindowsFolder(); !windows.isEmpty())
    candidates << WithSeparator(windows) + QStringLiteral("Downloaded Installations/");
  // Only existence counts here; a folder that refuses writing is still chosen, and
  // CreateTargetFile then raises.
  for (const QString& folder : candidates)
    if (QFileInfo(folder).isDir()) return folder;
  return WithSeparator(QDir::tempPath());
}

QString DownloadTargetPath(const QString& fileName) { return DownloadTargetFolder() + fileName; }

void CreateTargetFile(const QString& path, QFile* file) {
  const QString name = QFileInfo(path).fileName();
  // An empty download name leaves just the folder, whose path ends in "/" and so has no file name.
  if (name.isEmpty() || name == u"." || name == u"..")
    throw KorvelError(
        QStringLiteral("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(path)));
  QString reason;
  if (!CreateFreshFile(path, file, &reason)) CannotCreate(path, reason);
}
