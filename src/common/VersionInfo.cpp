/*
 * Fills Infos with the build's version when FileName names the running executable, and finds a
 * value by its "name=" prefix.
 */
#include "common/VersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "common/BuildConfig.h"

void TVersionInfo::ReadVersionInfo() {
  Infos.clear();
  const QFileInfo file(FileName);
  if (!file.exists()) return;
  // Canonical paths let a link or a relative spelling of the executable's path match too.
  if (file.canonicalFilePath() !=
      QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
    return;
  Infos << QStringLiteral("InternalFileVersion=") + BuildVersion();
}

QString TVersionInfo::Value(const QString& name) const {
  const QString prefix = name + u'=';
  for (const QString& entry : Infos)
    if (entry.startsWith(prefix)) return entry.mid(prefix.size());
  return QString();
}
