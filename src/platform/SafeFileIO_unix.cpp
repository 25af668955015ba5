#include "platform/SafeFileIO.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrnoText.h"

namespace {

void SetError(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
}

bool Fail(QString* error, const QString& text) {
  SetError(error, text);
  return false;
}

// write(2) until everything is out; EINTR is retried, any other failure (ENOSPC, EFBIG) ends it.
bool WriteAll(int fd, const char* data, qint64 size, int* errorCode) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      *errorCode = errno;
      return false;
    }
    if (written == 0) {
      *errorCode = ENOSPC;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// The last steps of every synced write into a new file: the bytes, exactly the permissions given
// (mkostemp makes a file 0600, and the umask takes bits away), the sync to disk and the close,
// each checked. Returns 0, or the errno of the first step that failed; the file is closed either
// way.
int WriteSyncAndClose(int fd, const QByteArray& bytes, int permissions) {
  int code = 0;
  if (WriteAll(fd, bytes.constData(), bytes.size(), &code) &&
      (::fchmod(fd, static_cast<mode_t>(permissions)) != 0 || ::fsync(fd) != 0))
    code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  return code;
}

}  // namespace

bool ReadRegularFile(const QString& path, QByteArray* contents, QString* error, qint64 maxBytes,
                     bool* opened) {
  contents->clear();
  if (opened != nullptr) *opened = false;
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetError(error, ErrnoText(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    SetError(error, QStringLiteral("Not a regular file"));
    return false;
  }
  if (opened != nullptr) *opened = true;
  if (info.st_size > maxBytes) {
    ::close(fd);
    SetError(error, QStringLiteral("File too large"));
    return false;
  }
  // Room for the size found plus one byte, so that a file that grew meanwhile is noticed
  // without reserving the whole limit up front.
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
  qint64 filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (filled > maxBytes) break;
      bytes.resize(static_cast<qsizetype>(std::min(maxBytes + 1, 2 * filled)));
    }
    const ssize_t got =
        ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      SetError(error, ErrnoText(code));
      return false;
    }
    if (got == 0) break;
    filled += got;
  }
  ::close(fd);
  if (filled > maxBytes) {
    SetError(error, QStringLiteral("File too large"));
    return false;
  }
  bytes.truncate(static_cast<qsizetype>(filled));
  *contents = std::move(bytes);
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         int permissions) {
  // A link stays a link: the file it points to is the one replaced.
  const QFileInfo info(path);
  const QString resolved = !info.isSymLink()                    ? path
                           : info.canonicalFilePath().isEmpty() ? info.symLinkTarget()
                                                                : info.canonicalFilePath();
  const QByteArray target = QFile::encodeName(resolved);
  // A file that exists keeps its permissions.
  struct stat old {};
  if (::stat(target.constData(), &old) == 0) permissions = static_cast<int>(old.st_mode & 07777);
  QByteArray temporary = target + '.' + QByteArray(kAtomicWriteSuffixLength, 'X');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, ErrnoText(errno));
    return false;
  }
  int code = WriteSyncAndClose(fd, bytes, permissions);
  if (code == 0 && ::rename(temporary.constData(), target.constData()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temporary.constData());
    return Fail(error, ErrnoText(code));
  }
  // The rename itself reaches the disk with the folder.
  SyncFolder(QFileInfo(resolved).absolutePath());
  return true;
}

bool WriteFreshFileSynced(const QString& path, const QByteArray& bytes, int permissions,
                          QString* error) {
  if (!RemoveFileIfThere(path, error)) return false;
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL with O_NOFOLLOW: should anything appear at the name after the removal, this fails
  // rather than write into it.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        static_cast<mode_t>(permissions));
  if (fd < 0) return Fail(error, ErrnoText(errno));
  if (const int code = WriteSyncAndClose(fd, bytes, permissions); code != 0) {
    ::unlink(name.constData());
    return Fail(error, ErrnoText(code));
  }
  return true;
}

bool SyncFolder(const QString& folder, QString* error) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error, ErrnoText(errno));
  const int code = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (code != 0) return Fail(error, ErrnoText(code));
  return true;
}

bool RenameReplacing(const QString& from, const QString& to, QString* error) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  return Fail(error, ErrnoText(errno));
}

bool RemoveFileIfThere(const QString& path, QString* error) {
  if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return true;
  return Fail(error, ErrnoText(errno));
}

bool PathTaken(const QString& path, bool* taken, QString* error) {
  *taken = false;
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
    *taken = true;
    return true;
  }
  if (errno != ENOENT) return Fail(error, ErrnoText(errno));
  return true;
}

bool FilePermissions(const QString& path, int* permissions, QString* error) {
  *permissions = -1;
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return Fail(error, ErrnoText(errno));
  *permissions = static_cast<int>(info.st_mode & 0777);
  return true;
}

bool CreateFreshFile(const QString& path, QFile* file, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  // A stale file of ours, or a link someone put at our name: gone before we create.
  if (::unlink(name.constData()) != 0 && errno != ENOENT) return Fail(error, ErrnoText(errno));
  const int fd =
      ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(error, ErrnoText(errno));
  if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Fail(error, file->errorString());
  }
  return true;
}

bool RemoveRegularFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // unlink never follows a link: should one appear at the name now, the link goes, not its
  // target.
  return ::unlink(name.constData()) == 0;
}
