#include "update/core/DownloadTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include "platform/ErrnoText.h"
#include "platform/KorvelError.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString WithSeparator(const QString& folder) {
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

[[noreturn]] void CannotCreate(const QString& path, const QString& reason) {
  throw KorvelError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

}  // namespace

QString DownloadTargetFolder() {
  const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QStringList candidates;
  if (!appData.isEmpty()) {
    candidates << WithSeparator(appData) + QStringLiteral("Downloaded Installations/")
               << WithSeparator(appData) + QStringLiteral("Temp/");
  }
  for (const QString& folder : candidates)
    if (QFileInfo(folder).isDir()) return folder;
  return WithSeparator(QDir::tempPath());
}

QString DownloadTargetPath(const QString& fileName) { return DownloadTargetFolder() + fileName; }

void CreateTargetFile(const QString& path, QFile* file) {
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty() || name == u"." || name == u"..")
    throw KorvelError(
        QStringLiteral("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(path)));
#ifdef Q_OS_UNIX
  const QByteArray encoded = QFile::encodeName(path);
  // A stale file of ours, or a link someone put at our name: gone before we create.
  if (::unlink(encoded.constData()) != 0 && errno != ENOENT) CannotCreate(path, ErrnoText(errno));
  const int fd =
      ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) CannotCreate(path, ErrnoText(errno));
  if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    CannotCreate(path, file->errorString());
  }
#else
  QFile::remove(path);
  file->setFileName(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
    CannotCreate(path, file->errorString());
#endif
}
