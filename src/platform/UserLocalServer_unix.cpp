#include "platform/UserLocalServer.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/PrivateRuntimeFolder.h"

QString CurrentUserKey() { return QString::number(::getuid()); }

QString UserLocalServerName(const QString& baseName, QString* error) {
  // A socket in a shared folder such as /tmp could be made first by another user, who would then
  // hear our second starts while our copy cannot listen.
  const QString folder = PrivateRuntimeFolder(QFile::encodeName(baseName).size(), error);
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(baseName);
}
