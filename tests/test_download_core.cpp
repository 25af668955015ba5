// The download's arithmetic, digests and target file, without windows or servers.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>

#include "common/KorvelError.h"
#include "update/core/DigestingStream.h"
#include "update/core/DownloadProgress.h"
#include "update/core/DownloadTarget.h"
#include "update/core/IncrementalDigest.h"

namespace {

// The byte counts as the notice dialog writes them in Auto with a "," separator, enough for the
// figures below.
QString AutoSize(qint64 size) {
  // Whole-number division drops the fraction, and each bound still belongs to the smaller unit:
  // 1048576 bytes gives "1,024 KB", not "1 MB", and 500000 bytes gives "488 KB".
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  if (size == 0) return QStringLiteral("0 B");
  if (size <= 1024) return english.toString(size) + QStringLiteral(" B");
  if (size <= 1048576) return english.toString(size / 1024) + QStringLiteral(" KB");
  return english.toString(size / 1048576) + QStringLiteral(" MB");
}

// The ASSERTs leave only this helper when they fail; the calling test is marked failed but runs
// on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes fails for a
// missing file too.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the local application-data folder at a temporary one for the lifetime of the object.
class DataHome {
 public:
  // The old value is saved in the initializer list, before the body overwrites the variable.
  DataHome() : previous_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
  }
  ~DataHome() {
    // An unset variable and an empty one are both restored as unset. This runs before dir_ is
    // destroyed, so the variable no longer names the temporary folder when that is deleted.
    if (previous_.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", previous_);
  }
  QString path(const QString& relative) const { return dir_.path() + u'/' + relative; }
  void mkdir(const QString& relative) const { QDir(dir_.path()).mkpath(relative); }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
};

}  // namespace

struct TickCase {
  qint64 received;
  qint64 maximum;
  qint64 elapsedMs;
  const char* speed;
  const char* elapsed;
  const char* remaining;  // "" when the label is left as it was
};

TEST(DownloadTick, SpeedElapsedAndRemainingTime) {
  const TickCase cases[] = {
      // The first second: nothing to divide by yet.
      {0, 1000000, 400, "0 B/sec", "00:00:00", ""},
      {5000, 1000000, 999, "0 B/sec", "00:00:00", "00:00:00"},
      {2000000, 10000000, 4000, "488 KB/sec", "00:00:04", "00:00:16"},
      {2000000, 10000000, 4999, "488 KB/sec", "00:00:04", "00:00:16"},
      {1048576, 1048576, 1000, "1,024 KB/sec", "00:00:01", "00:00:00"},
      // More than announced: the remaining time counts back from a whole day.
      {2000, 1000, 2000, "1,000 B/sec", "00:00:02", "23:59:59"},
      // Hours past a whole day show only what exceeds it.
      {1, 100000, 3600 * 1000, "0 B/sec", "01:00:00", "15:00:00"},
      {100, 100000000, 25 * 3600 * 1000, "0 B/sec", "01:00:00", "15:00:00"},
      // Past midnight the start lies "after" now: the seconds between count all the same.
      {3000, 6000, -3000, "1,000 B/sec", "23:59:57", "00:00:03"},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.speed);
    // The third case by hand: 2000000 bytes in 4 s is 500000 B/s, shown as 488 KB/sec, and the
    // 8000000 bytes left take 16 s. 4999 ms gives the same texts because only whole seconds count.
    // The remaining time does not come from the rounded speed: 1 byte in 3600 s shows "0 B/sec",
    // yet the 99999 bytes left make 359996400 s, which is 4166 whole days and the 15 hours shown.
    const DownloadTickTexts texts = DownloadTick(c.received, c.maximum, c.elapsedMs, AutoSize);
    EXPECT_EQ(texts.speed, QString::fromUtf8(c.speed));
    EXPECT_EQ(texts.elapsed, QString::fromUtf8(c.elapsed));
    EXPECT_EQ(texts.remaining, QString::fromUtf8(c.remaining));
  }
}

TEST(DownloadTick, TimesUseColonsWhateverTheLocale) {
  // A default-constructed QLocale is the current default, kept here so that later tests in the
  // process get it back. The check in between is an EXPECT, which does not return early and skip
  // the restoring.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));  // "." between time parts
  EXPECT_EQ(TimeOfDayText(3 * 3600 + 25 * 60 + 7), QStringLiteral("03:25:07"));
  QLocale::setDefault(previous);
}

TEST(DownloadTick, TransferLine) {
  EXPECT_EQ(TransferText(1048576, 1048576, AutoSize),
            QStringLiteral("1,024 KB of 1,024 KB (100%)"));
  // The percentage is not capped at 100, and a maximum of 0 (next check) gives 0% instead of a
  // division by zero.
  EXPECT_EQ(TransferText(1500, 1000, AutoSize), QStringLiteral("1 KB of 1,000 B (150%)"));
  EXPECT_EQ(TransferText(0, 0, AutoSize), QStringLiteral("0 B of 0 B (0%)"));
}

struct DigestCase {
  THashType type;
  const char* digest;
};

// Upper case is part of the result's contract, since DigestTextMatches tells upper from lower
// case.
TEST(IncrementalDigest, KnownDigestsInUpperCase) {
  const DigestCase cases[] = {
      {THashType::CRC32, "352441C2"},
      {THashType::MD5, "900150983CD24FB0D6963F7D28E17F72"},
      {THashType::SHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
  };
  for (const DigestCase& c : cases) {
    IncrementalDigest digest(c.type);
    digest.AddData("abc");
    EXPECT_EQ(digest.Result(), QString::fromLatin1(c.digest));
  }
  // The CRC-32 of nothing is 0: eight digits, leading zeros kept.
  EXPECT_EQ(IncrementalDigest(THashType::CRC32).Result(), QStringLiteral("00000000"));
}

// Fed in pieces of any size, the digest is the one of the whole.
TEST(IncrementalDigest, PiecesGiveTheDigestOfTheWhole) {
  QByteArray bytes(1000003, '\0');
  // i * 31 alone would repeat every 256 bytes; adding i / 977 shifts the pattern, so swapped or
  // repeated blocks are less likely to go unnoticed.
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
  for (THashType type : {THashType::CRC32, THashType::MD5, THashType::SHA1}) {
    SCOPED_TRACE(static_cast<int>(type));
    IncrementalDigest digest(type);
    qsizetype at = 0;
    // Pieces grow as 1, 4, 13, 40 and so on, mostly out of step with the 64-byte blocks of MD5 and
    // SHA-1. The thirteenth would be 797161 bytes, but std::min cuts it to the 601429 that are
    // left.
    for (qsizetype piece = 1; at < bytes.size(); piece = piece * 3 + 1) {
      const qsizetype size = std::min(piece, bytes.size() - at);
      digest.AddData(QByteArrayView(bytes).sliced(at, size));
      at += size;
    }
    IncrementalDigest whole(type);
    whole.AddData(bytes);
    EXPECT_EQ(digest.Result(), whole.Result());
    // Two empty results would also be equal, so the comparison above proves nothing without this.
    // Asking for the result repeatedly must not change it.
    EXPECT_FALSE(digest.Result().isEmpty());
    // Comparing with Qt's one-shot hash catches a mistake that pieces and whole would share.
    if (type == THashType::SHA1) {
      EXPECT_EQ(digest.Result(),
                QString::fromLatin1(
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper()));
    }
  }
  IncrementalDigest abc(THashType::SHA1);
  abc.AddData("ab");
  abc.AddData("c");
  EXPECT_EQ(abc.Result(), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
  IncrementalDigest none(THashType::None);
  none.AddData("abc");
  EXPECT_TRUE(none.Result().isEmpty());
}

TEST(IncrementalDigest, TheManifestsValueIsComparedAsItStands) {
  const QString sha1 = QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_TRUE(DigestTextMatches(THashType::SHA1, sha1, sha1));
  EXPECT_FALSE(DigestTextMatches(THashType::SHA1, sha1, sha1.toLower()));
  EXPECT_FALSE(DigestTextMatches(THashType::SHA1, sha1, QString()));
  // Two empty texts are equal but do not match: a missing digest must not count as a verified one.
  // The same goes for equal texts under THashType::None.
  EXPECT_FALSE(DigestTextMatches(THashType::SHA1, QString(), QString()));
  EXPECT_FALSE(DigestTextMatches(THashType::None, sha1, sha1));
}

// The stream hashes what its target took, and only that.
TEST(DigestingStream, HashesWhatTheTargetTakes) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("saved")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  DigestingStream stream(file, THashType::CRC32);
  EXPECT_EQ(stream.write("ab", 2), 2);
  EXPECT_EQ(stream.write("c", 1), 1);
  // QFile buffers its writes; closing flushes them, so that ReadBytes sees all three bytes.
  file.close();
  EXPECT_EQ(ReadBytes(file.fileName()), QByteArray("abc"));
  EXPECT_EQ(stream.Digest(), QStringLiteral("352441C2"));

  QBuffer refusing;
  // A buffer opened read-only refuses the write, so the digest must stay that of no data.
  ASSERT_TRUE(refusing.open(QIODevice::ReadOnly));
  DigestingStream refused(refusing, THashType::CRC32);
  EXPECT_LT(refused.write("abc", 3), 0);
  EXPECT_EQ(refused.Digest(), QStringLiteral("00000000"));
}

TEST(DownloadTarget, FirstExistingFolderInOrderNeverCreated) {
  DataHome home;
  // Neither folder: the temporary folder, and nothing is created.
  EXPECT_EQ(DownloadTargetFolder(), QDir::tempPath() + u'/');
  EXPECT_FALSE(QDir(home.path(QStringLiteral("Downloaded Installations"))).exists());
  // Temp is created first on purpose: when "Downloaded Installations" appears afterwards it must
  // win although Temp still exists.
  home.mkdir(QStringLiteral("Temp"));
  EXPECT_EQ(DownloadTargetFolder(), home.path(QStringLiteral("Temp/")));
  home.mkdir(QStringLiteral("Downloaded Installations"));
  EXPECT_EQ(DownloadTargetPath(QStringLiteral("setup.korvel")),
            home.path(QStringLiteral("Downloaded Installations/setup.korvel")));
}

TEST(DownloadTarget, CreatedAnewNeverThroughAPlantedLink) {
  QTemporaryDir dir;
  const QString victim = dir.filePath(QStringLiteral("victim"));
  WriteBytes(victim, "keep me");
  const QString target = dir.filePath(QStringLiteral("setup.korvel"));
  // The link is named target and points to victim. Simply opening target for writing would follow
  // it and empty the victim.
  ASSERT_TRUE(QFile::link(victim, target));
  {
    // CreateTargetFile leaves the file open for writing; the inner scope closes and flushes it
    // before the contents are read back.
    QFile file;
    CreateTargetFile(target, &file);
    file.write("new");
  }
  EXPECT_EQ(ReadBytes(victim), QByteArray("keep me"));
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_EQ(ReadBytes(target), QByteArray("new"));

  // A stale file of the same name is replaced, not appended to.
  {
    QFile file;
    CreateTargetFile(target, &file);
    file.write("x");
  }
  EXPECT_EQ(ReadBytes(target), QByteArray("x"));
}

TEST(DownloadTarget, UnusableNamesRaise) {
  QTemporaryDir dir;
  // With these names the path ends at the folder itself (empty or ".") or at its parent (".."),
  // neither of which can become a file.
  for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
    QFile file;
    EXPECT_THROW(CreateTargetFile(dir.path() + u'/' + name, &file), KorvelError);
  }
  QFile file;
  // A missing parent folder is an error as well; it is not created on the way.
  EXPECT_THROW(CreateTargetFile(dir.filePath(QStringLiteral("missing/setup.korvel")), &file),
               KorvelError);
}
