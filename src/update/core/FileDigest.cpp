#include "update/core/FileDigest.h"

#include <zlib.h>
#include <QCryptographicHash>
#include <QFile>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kPieceSize = 1 << 20;

// Opens the saved file for reading without following a link put in its place.
bool OpenForReading(const QString& path, QFile* file) {
#ifdef Q_OS_UNIX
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
  if (type == THashType::CRC32) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
      const qint64 got = file.read(buffer.get(), kPieceSize);
      if (got < 0) return QString();
      if (got == 0) break;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<uInt>(got));
    }
    return QStringLiteral("%1").arg(static_cast<quint32>(crc), 8, 16, QLatin1Char('0')).toUpper();
  }

  QCryptographicHash hash(type == THashType::MD5 ? QCryptographicHash::Md5
                                                 : QCryptographicHash::Sha1);
  for (;;) {
    const qint64 got = file.read(buffer.get(), kPieceSize);
    if (got < 0) return QString();
    if (got == 0) break;
    hash.addData(QByteArrayView(buffer.get(), got));
  }
  return QString::fromLatin1(hash.result().toHex().toUpper());
}

bool DigestMatches(const QString& path, THashType type, const QString& expected) {
  if (type == THashType::None || expected.isEmpty()) return false;
  const QString actual = FileDigest(path, type);
  return !actual.isEmpty() && actual == expected;
}
