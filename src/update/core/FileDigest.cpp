/*
 * Computes a file's digest by streaming it through IncrementalDigest and compares it with an
 * expected text. An unreadable file yields an empty digest, which DigestTextMatches rejects, so a
 * read failure and a mismatch look the same to the caller.
 */
#include "update/core/FileDigest.h"

#include <QFile>

#include <memory>

#include "update/core/IncrementalDigest.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kPieceSize = 1 << 20;

// Opens the saved file for reading without following a link put in its place.
bool OpenForReading(const QString& path, QFile* file) {
#ifdef Q_OS_UNIX
  // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
#else
  file->setFileName(path);
  return file->open(QIODevice::ReadOnly);
#endif
}

}  // namespace

QString FileDigest(const QString& path, THashType type) {
  if (type == THashType::None) return QString();
  QFile file;
  if (!OpenForReading(path, &file)) return QString();

  const auto buffer = std::make_unique<char[]>(kPieceSize);
  IncrementalDigest digest(type);
  for (;;) {
    const qint64 got = file.read(buffer.get(), kPieceSize);
    // A negative count is a read error: the digest of the part read so far is dropped, not
    // returned as if it covered the whole file.
    if (got < 0) return QString();
    if (got == 0) break;
    digest.AddData(QByteArrayView(buffer.get(), got));
  }
  return digest.Result();
}

bool DigestMatches(const QString& path, THashType type, const QString& expected) {
  if (type == THashType::None || expected.isEmpty()) return false;
  return DigestTextMatches(type, FileDigest(path, type), expected);
}
