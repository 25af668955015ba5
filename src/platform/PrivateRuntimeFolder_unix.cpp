#include "platform/PrivateRuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "platform/ErrnoText.h"

namespace {

// sun_path holds 108 bytes on Linux and 104 elsewhere, the final zero included.
constexpr qsizetype kMaxSocketPath = 100;

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

QString FallbackRuntimeFolder(const QString& tempFolder) {
  return QDir(tempFolder).filePath(QStringLiteral("korvel-tv-%1").arg(::getuid()));
}

bool IsPrivateFolder(const QString& folder, QString* error) {
  struct stat info {};
  if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
    return Fail(error, folder + QStringLiteral(": ") + ErrnoText(errno));
  if (S_ISLNK(info.st_mode))
    return Fail(error, folder + QStringLiteral(": a symbolic link, not a folder of our own"));
  if (!S_ISDIR(info.st_mode)) return Fail(error, folder + QStringLiteral(": not a folder"));
  if (info.st_uid != ::getuid())
    return Fail(error, folder + QStringLiteral(": owned by user %1, not by us").arg(info.st_uid));
  if ((info.st_mode & 07777) != 0700)
    return Fail(
        error,
        folder +
            QStringLiteral(": mode %1, not 700").arg(info.st_mode & 07777, 3, 8, QLatin1Char('0')));
  return true;
}

bool MakePrivateFolder(const QString& folder, QString* error) {
  const QByteArray name = QFile::encodeName(folder);
  if (::mkdir(name.constData(), 0700) == 0) {
    // The umask may have taken bits away: a folder we just made is ours to set (through the
    // folder itself, never through a link put in its place).
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid()) ::fchmod(fd, 0700);
      ::close(fd);
    }
  } else if (errno != EEXIST) {
    return Fail(error, folder + QStringLiteral(": ") + ErrnoText(errno));
  }
  // Found there already: used only as it is. It may have been made by another user to catch our
  // sockets; changing its mode would not take it from them.
  return IsPrivateFolder(folder, error);
}

QString PrivateRuntimeFolder(qsizetype nameLength, QString* error) {
  const auto fits = [nameLength](const QString& folder) {
    return QFile::encodeName(folder).size() + 1 + nameLength <= kMaxSocketPath;
  };
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && fits(runtime) &&
      IsPrivateFolder(runtime))
    return runtime;
  const QString fallback = FallbackRuntimeFolder(QDir::tempPath());
  if (!fits(fallback)) {
    Fail(error, fallback + QStringLiteral(": too long for a local socket's path"));
    return QString();
  }
  if (!MakePrivateFolder(fallback, error)) return QString();
  return fallback;
}
