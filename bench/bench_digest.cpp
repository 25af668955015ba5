// How fast an installation file's digest is computed, side by side with the command-line tools on
// the same file in the same run: the digest of a 200 MB download must not hold the user long.
//
// Usage: bench_digest [megabytes]   (default 200)
// Reports MB/s for CRC-32, MD5 and SHA-1 through IncrementalDigest (fed the file in 1 MB pieces,
// as a download feeds it) and for `crc32 loop` (zlib over the same pieces, the ceiling), `md5sum`
// and `sha1sum`, and the ratio of each pair. The file is read once before timing, so every run
// reads from the page cache.
#include <zlib.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "update/core/IncrementalDigest.h"

namespace {

double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer timer;
    timer.start();
    work();
    best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  return best;
}

void ZlibLoop(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const auto buffer = std::make_unique<char[]>(1 << 20);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (qint64 got; (got = file.read(buffer.get(), 1 << 20)) > 0;)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<uInt>(got));
  if (crc == 1) std::puts("");  // keep the loop
}

QString FileDigest(const QString& path, THashType type) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto buffer = std::make_unique<char[]>(1 << 20);
  IncrementalDigest digest(type);
  for (qint64 got; (got = file.read(buffer.get(), 1 << 20)) > 0;)
    digest.AddData(QByteArrayView(buffer.get(), got));
  return digest.Result();
}

void Tool(const char* tool, const QString& path) {
  QProcess process;
  process.start(QString::fromLatin1(tool), {path});
  process.waitForFinished(-1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("release.korvel"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QByteArray piece(1 << 20, '\0');
    for (qint64 i = 0; i < megabytes; ++i) {
      for (qsizetype j = 0; j < piece.size(); j += 64) piece[j] = static_cast<char>(i + j);
      file.write(piece);
    }
  }
  ZlibLoop(path);  // into the page cache

  struct Pair {
    const char* name;
    THashType type;
    std::function<void()> reference;
    const char* referenceName;
  };
  const Pair pairs[] = {
      {"CRC-32", THashType::CRC32, [&] { ZlibLoop(path); }, "zlib crc32 loop"},
      {"MD5", THashType::MD5, [&] { Tool("md5sum", path); }, "md5sum"},
      {"SHA-1", THashType::SHA1, [&] { Tool("sha1sum", path); }, "sha1sum"},
  };
  std::printf("%lld MB file, best of 3 runs\n", static_cast<long long>(megabytes));
  for (const Pair& pair : pairs) {
    const double ours = Seconds([&] { FileDigest(path, pair.type); });
    const double theirs = Seconds(pair.reference);
    std::printf("%-7s ours %7.0f MB/s   %-16s %7.0f MB/s   ratio %3.0f %%\n", pair.name,
                megabytes / ours, pair.referenceName, megabytes / theirs, 100.0 * theirs / ours);
  }
  return 0;
}
