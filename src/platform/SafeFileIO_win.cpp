#include "platform/SafeFileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/WindowsErrorText_win.h"

namespace {

bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool FailWithLastError(QString* error) { return Fail(error, WindowsErrorText(GetLastError())); }

// Closes the handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  // Hands the handle to a new owner.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Returns false when closing failed (the last bytes may not have been written).
  bool Close() {
    if (!Valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

HANDLE CreateNew(const std::wstring& name, DWORD attributes) {
  // No sharing while it is written: nobody reads a half-written file.
  return CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
}

// WriteFile until everything is out; a full disk or a quota ends it with the system's code.
bool WriteAll(HANDLE file, const QByteArray& bytes, DWORD* code) {
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<qint64>(left, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      *code = GetLastError();
      return false;
    }
    if (written == 0) {
      *code = ERROR_DISK_FULL;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// The bytes, the flush to disk and the close of a new file, each checked. Returns 0 or the code
// of the first step that failed; the handle is closed either way.
DWORD WriteFlushAndClose(Handle* file, const QByteArray& bytes) {
  DWORD code = 0;
  if (WriteAll(file->Get(), bytes, &code) && !FlushFileBuffers(file->Get())) code = GetLastError();
  if (!file->Close() && code == 0) code = GetLastError();
  return code;
}

QString RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString suffix;
  for (qsizetype i = 0; i < kAtomicWriteSuffixLength; ++i)
    suffix += QChar::fromLatin1(kLetters[QRandomGenerator::global()->bounded(62)]);
  return suffix;
}

bool NotThere(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool ReadRegularFile(const QString& path, QByteArray* contents, QString* error, qint64 maxBytes,
                     bool* opened) {
  contents->clear();
  if (opened != nullptr) *opened = false;
  const std::wstring name = NativePath(path);
  // A folder, a device or a pipe is refused before it is opened (a pipe would wait for a writer).
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWithLastError(error);
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return Fail(error, QStringLiteral("Not a regular file"));
  // Others may go on writing, renaming or removing the file while it is read, as the program that
  // writes the feed does.
  Handle file(CreateFileW(
      name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return FailWithLastError(error);
  if (GetFileType(file.Get()) != FILE_TYPE_DISK)
    return Fail(error, QStringLiteral("Not a regular file"));
  if (opened != nullptr) *opened = true;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return FailWithLastError(error);
  if (size.QuadPart > maxBytes) return Fail(error, QStringLiteral("File too large"));
  // Room for the size found plus one byte, so that a file that grew meanwhile is noticed.
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(size.QuadPart) + 1);
  qint64 filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (filled > maxBytes) break;
      bytes.resize(static_cast<qsizetype>(std::min(maxBytes + 1, 2 * filled)));
    }
    const DWORD wanted = static_cast<DWORD>(std::min<qint64>(bytes.size() - filled, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + filled, wanted, &got, nullptr))
      return FailWithLastError(error);
    if (got == 0) break;
    filled += got;
  }
  if (filled > maxBytes) return Fail(error, QStringLiteral("File too large"));
  bytes.truncate(static_cast<qsizetype>(filled));
  *contents = std::move(bytes);
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         int permissions) {
  // Windows has no permission bits: a new file is a plain file, an old one is replaced by the
  // new one. A read-only target refuses the replacement, and stays as it was.
  Q_UNUSED(permissions);
  const QFileInfo info(path);
  const QString resolved = !info.isSymLink()                    ? path
                           : info.canonicalFilePath().isEmpty() ? info.symLinkTarget()
                                                                : info.canonicalFilePath();
  const std::wstring target = NativePath(resolved);
  std::wstring temporary;
  Handle file(INVALID_HANDLE_VALUE);
  // A name of a kill's leftover is taken: try another.
  for (int attempt = 0; attempt < 16 && !file.Valid(); ++attempt) {
    temporary = NativePath(resolved + u'.' + RandomSuffix());
    file.Reset(CreateNew(temporary, FILE_ATTRIBUTE_NORMAL));
    if (!file.Valid() && GetLastError() != ERROR_FILE_EXISTS) return FailWithLastError(error);
  }
  if (!file.Valid()) return FailWithLastError(error);
  DWORD code = WriteFlushAndClose(&file, bytes);
  // Written through: the rename is on the disk when the call returns.
  if (code == 0 && !MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    code = GetLastError();
  if (code != 0) {
    DeleteFileW(temporary.c_str());
    return Fail(error, WindowsErrorText(code));
  }
  return true;
}

bool WriteFreshFileSynced(const QString& path, const QByteArray& bytes, int permissions,
                          QString* error) {
  if (!RemoveFileIfThere(path, error)) return false;
  const std::wstring name = NativePath(path);
  // What the permission bits can say on Windows: a file nobody may write is read-only.
  const DWORD attributes =
      (permissions & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  Handle file(CreateNew(name, attributes));
  if (!file.Valid()) return FailWithLastError(error);
  if (const DWORD code = WriteFlushAndClose(&file, bytes); code != 0) {
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
    return Fail(error, WindowsErrorText(code));
  }
  return true;
}

bool SyncFolder(const QString& folder, QString* error) {
  // A folder cannot be flushed on Windows; the renames here are written through instead
  // (MOVEFILE_WRITE_THROUGH), and NTFS journals its folders.
  Q_UNUSED(folder);
  Q_UNUSED(error);
  return true;
}

bool RenameReplacing(const QString& from, const QString& to, QString* error) {
  if (MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  return FailWithLastError(error);
}

bool RemoveFileIfThere(const QString& path, QString* error) {
  // A link goes itself, never what it points to.
  if (DeleteFileW(NativePath(path).c_str())) return true;
  const DWORD code = GetLastError();
  if (NotThere(code)) return true;
  return Fail(error, WindowsErrorText(code));
}

bool PathTaken(const QString& path, bool* taken, QString* error) {
  *taken = false;
  // The attributes of a link are the link's own: a dangling one counts as there.
  if (GetFileAttributesW(NativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    *taken = true;
    return true;
  }
  const DWORD code = GetLastError();
  if (NotThere(code)) return true;
  return Fail(error, WindowsErrorText(code));
}

bool FilePermissions(const QString& path, int* permissions, QString* error) {
  *permissions = -1;
  const QFileInfo info(path);
  if (!info.exists())
    return Fail(error, QStringLiteral("The system cannot find the file specified."));
  // Read-only is the one permission a Windows file carries.
  *permissions = info.isWritable() ? 0755 : 0555;
  return true;
}

bool CreateFreshFile(const QString& path, QFile* file, QString* error) {
  const std::wstring name = NativePath(path);
  // A stale file of ours, or a link someone put at our name: gone before we create.
  if (!DeleteFileW(name.c_str()) && !NotThere(GetLastError())) return FailWithLastError(error);
  // CREATE_NEW never opens what is there, a link included. The folders this is used in (the
  // user's own application data and temporary folders) are the user's alone.
  Handle created(CreateNew(name, FILE_ATTRIBUTE_NORMAL));
  if (!created.Valid()) return FailWithLastError(error);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(created.Get()), _O_WRONLY | _O_BINARY);
  if (fd < 0) return Fail(error, QStringLiteral("Cannot open the new file"));
  // The descriptor owns the handle from here on.
  created.Release();
  if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    _close(fd);
    return Fail(error, file->errorString());
  }
  return true;
}

bool RemoveRegularFile(const QString& path) {
  const std::wstring name = NativePath(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A link or a junction is a reparse point: left alone, as is anything but a plain file.
  if ((attributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return false;
  return DeleteFileW(name.c_str()) != 0;
}
