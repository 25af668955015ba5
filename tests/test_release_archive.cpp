/*
 * Tests the release archive format from both ends: building and reading it, checking its Ed25519
 * signature, and making a signed file with the shell functions a maker runs. Most cases start from
 * the sample entries of ReleaseSigningKey, turn them into bytes, damage one thing and expect a
 * refusal. Parsing and signature checking are tested apart: the parser tests carry a dummy
 * signature, while the signature tests never parse. The script test joins the two, feeding a file
 * built by bash, openssl and the pack tool to the same verifier and parser.
 */
#include <gtest/gtest.h>

#include <zlib.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <iostream>

#include "support/PeerProcess.h"
#include "support/ReleaseSigningKey.h"
#include "updater/core/ReleaseArchive.h"
#include "updater/core/ReleaseSignature.h"

namespace {

// Filler of the right length. Parse needs these bytes to be present but does not check them, which
// lets the parser tests run without a key.
const QByteArray kNoSignature(ReleaseArchive::kSignatureBytes, 'S');

// Yields a complete archive as far as Parse is concerned: header, file bytes and a tail as long as
// a signature. VerifyReleaseSignature is never given one of these.
QByteArray Unsigned(const QList<ReleaseEntry>& entries, const QString& version = "1.0.0.1") {
  return ReleaseArchive::SignedPart(version, entries) + kNoSignature;
}

// Changes only the name and mode and keeps the bytes, so the size in the header still fits the
// data and a refusal can come only from the changed fields. Index 0 is the main program on every
// platform; index 3 is README.md, except on Windows, where it is KorvelTVStart.exe. The index must
// be within the sample list.
QList<ReleaseEntry> WithEntry(qsizetype index, const QString& name, int mode) {
  QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("new");
  entries[index].name = name;
  entries[index].mode = mode;
  return entries;
}

// The program's own file, which is named by system.
QString Program() { return ReleaseArchive::ReleaseFiles().first(); }

// Works on its own copy and replaces every occurrence. If the text is not found, the archive comes
// back unchanged and still parses, so a stale pattern makes its test case fail instead of passing
// unnoticed.
QByteArray Replaced(QByteArray archive, const QByteArray& from, const QByteArray& to) {
  return archive.replace(from, to);
}

TEST(ReleaseArchive, WhatTheWriterWritesTheReaderReadsBack) {
  const QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("1.0.0.1");
  ReleaseArchive release;
  QString error;
  ASSERT_TRUE(ReleaseArchive::Parse(Unsigned(entries), &release, &error)) << error.toStdString();
  EXPECT_EQ(release.version, QStringLiteral("1.0.0.1"));
  // Must be an ASSERT: the loop indexes both lists with the same counter and would run past the
  // end of a shorter one.
  ASSERT_EQ(release.entries.size(), entries.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(release.entries[i].name, entries[i].name);
    EXPECT_EQ(release.entries[i].mode, entries[i].mode);
    EXPECT_EQ(release.entries[i].bytes, entries[i].bytes);
  }
}

TEST(ReleaseArchive, TheLayoutIsTheDocumentedOne) {
  QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("x");
  // Each header line holds the octal mode, the decimal size and the name. The contents follow
  // "end" in the same order, with nothing between them. A sample file holds its name, a blank, the
  // given text and a newline, so README.md with "x" has 9 + 1 + 1 + 1 = 12 bytes.
  const QByteArray part = ReleaseArchive::SignedPart("1.2.3.4", entries);
#ifdef _WIN32
  EXPECT_TRUE(part.startsWith(
      "KORVELTV-RELEASE 1\nversion 1.2.3.4\n"
      "100755 15 KorvelTV.exe\n100755 20 KorvelUpdater.exe\n100755 23 korvel-feedcheck.exe\n"
      "100755 20 KorvelTVStart.exe\n100644 12 README.md\nend\n"
      "KorvelTV.exe x\n"));
#else
  EXPECT_TRUE(
      part.startsWith("KORVELTV-RELEASE 1\nversion 1.2.3.4\n"
                      "100755 15 KorvelTV.bin\n100755 16 KorvelUpdater\n"
                      "100755 19 korvel-feedcheck\n100644 12 README.md\nend\n"
                      "KorvelTV.bin x\n"));
#endif
  EXPECT_TRUE(part.endsWith("README.md x\n"));
}

TEST(ReleaseArchive, EmptyFilesAreAllowed) {
  QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("x");
  entries[3].bytes.clear();
  ReleaseArchive release;
  // Also shows that a caller may pass no error string.
  EXPECT_TRUE(ReleaseArchive::Parse(Unsigned(entries), &release, nullptr));
  EXPECT_TRUE(release.entries[3].bytes.isEmpty());
}

// The archive is a function because some cases build their bytes from a captured good archive and
// others from nothing. The reason must be specific enough to tell one refusal from another.
struct HostileCase {
  const char* label;
  std::function<QByteArray()> archive;
  const char* reason;  // a part of the error text
};

TEST(ReleaseArchive, HostileArchivesAreRefused) {
  // Built with "new", so README.md has 14 bytes; the patterns below that look for "100644 14
  // README.md" depend on this text.
  const QByteArray good = Unsigned(ReleaseSigningKey::Entries("new"));
  // Modes are octal with the file type in front: 0100000 is a regular file, 0120000 a link,
  // 0040000 a folder. So 0104755 is a regular file refused for its set-user-id bit alone. Sizes
  // have two limits: 999999999999 is refused outright, while 536870912 is an acceptable number
  // that the data cannot fill, hence "truncated". The pattern "README.md\n" matches only the
  // header line, since the contents read "README.md new\n". Cutting at 40 bytes leaves the 35
  // bytes of the first two lines and "10075" of the first entry.
  const HostileCase cases[] = {
      {"absolute path", [] { return Unsigned(WithEntry(0, "/etc/cron.d/korvel", 0100755)); },
       "absolute path"},
      {"parent folder", [] { return Unsigned(WithEntry(0, "../KorvelTV.bin", 0100755)); },
       "\"..\""},
      {"parent inside", [] { return Unsigned(WithEntry(3, "KorvelTV/../README.md", 0100644)); },
       "\"..\""},
      {"backslash parent", [] { return Unsigned(WithEntry(3, "..\\README.md", 0100644)); },
       "\"..\""},
      {"bare parent", [] { return Unsigned(WithEntry(3, "..", 0100644)); }, "\"..\""},
      {"drive letter", [] { return Unsigned(WithEntry(3, "C:README.md", 0100644)); },
       "absolute path"},
      {"sub folder", [] { return Unsigned(WithEntry(3, "KorvelTV/README.md", 0100644)); },
       "not part of a release"},
      {"settings file", [] { return Unsigned(WithEntry(3, "KorvelTV.xml", 0100644)); },
       "not part of a release"},
      {"empty name", [] { return Unsigned(WithEntry(3, "", 0100644)); }, "empty name"},
      {"symbolic link", [] { return Unsigned(WithEntry(0, Program(), 0120777)); }, "symbolic link"},
      {"character device", [] { return Unsigned(WithEntry(0, Program(), 0020666)); },
       "character device"},
      {"block device", [] { return Unsigned(WithEntry(0, Program(), 0060666)); }, "block device"},
      {"folder", [] { return Unsigned(WithEntry(0, Program(), 0040755)); }, "folder"},
      {"FIFO", [] { return Unsigned(WithEntry(0, Program(), 0010644)); }, "FIFO"},
      {"set-user-id", [] { return Unsigned(WithEntry(0, Program(), 0104755)); }, "not allowed"},
      {"world-writable", [] { return Unsigned(WithEntry(0, Program(), 0100777)); }, "not allowed"},
      {"duplicate", [] { return Unsigned(WithEntry(3, Program(), 0100755)); }, "twice"},
      {"missing file",
       [] {
         QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("new");
         // README.md is last in the sample list on every platform, which is why the expected error
         // can name it.
         entries.removeLast();
         return Unsigned(entries);
       },
       "lacks \"README.md\""},
      {"extra file",
       [] {
         QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("new");
         // The mode is one that a program may have and the name is a plain file name, so only the
         // list of permitted names can refuse this entry.
         entries.append({"install.sh", 0100755, "rm -rf ~"});
         return Unsigned(entries);
       },
       "not part of a release"},
      {"trailing garbage", [good] { return good + 'x'; }, "1 bytes too many"},
      {"truncated data", [good] { return good.chopped(1); }, "truncated"},
      {"truncated header", [good] { return good.left(40); }, "truncated"},
      {"empty", [] { return QByteArray(); }, "truncated"},
      {"wrong magic", [good] { return Replaced(good, "KORVELTV-RELEASE 1", "KORVELTV-RELEASE 2"); },
       "not a Korvel TV release"},
      {"CRLF lines", [good] { return Replaced(good, "\n", "\r\n"); }, "not a Korvel TV release"},
      {"bad version", [] { return Unsigned(ReleaseSigningKey::Entries("x"), "1.0;reboot"); },
       "version"},
      {"empty version", [] { return Unsigned(ReleaseSigningKey::Entries("x"), ""); }, "version"},
      {"signed size",
       [good] { return Replaced(good, "100644 14 README.md", "100644 +14 README.md"); },
       "malformed"},
      {"huge size",
       [good] { return Replaced(good, "100644 14 README.md", "100644 999999999999 README.md"); },
       "too large"},
      {"size past the end",
       [good] { return Replaced(good, "100644 14 README.md", "100644 536870912 README.md"); },
       "truncated"},
      {"control character", [good] { return Replaced(good, "README.md\n", "README.md\r\n"); },
       "control characters"},
      {"leading zero",
       [good] { return Replaced(good, "100644 14 README.md", "100644 014 README.md"); },
       "malformed"},
      {"two blanks",
       [good] { return Replaced(good, "100644 14 README.md", "100644  14 README.md"); },
       "malformed"},
      {"no end line",
       [] {
         // 19 + 16 + 5000 + 1 = 5036 bytes without an "end" line. Shorter input that lacks it,
         // such as the 40-byte case, is reported as truncated instead; the length is what makes
         // the reader give up with "no end".
         return QByteArray("KORVELTV-RELEASE 1\nversion 1.0.0.1\n") + QByteArray(5000, 'a') + '\n';
       },
       "no end"},
  };
  for (const HostileCase& test : cases) {
    ReleaseArchive release;
    QString error;
    EXPECT_FALSE(ReleaseArchive::Parse(test.archive(), &release, &error)) << test.label;
    // Without this check a case could pass because some other rule refused the archive first, and
    // the rule it is meant for could vanish unnoticed.
    EXPECT_TRUE(error.contains(QString::fromUtf8(test.reason)))
        << test.label << ": " << error.toStdString();
    // A refused archive must leave no entries behind, not even those read before the fault was
    // found.
    EXPECT_TRUE(release.entries.isEmpty()) << test.label;
  }
}

TEST(ReleaseSignature, TheMakersSignatureIsAccepted) {
  const ReleaseSigningKey key;
  QString error;
  EXPECT_TRUE(VerifyReleaseSignature(key.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x")),
                                     key.PublicKeyHex(), &error))
      << error.toStdString();
  // The key may be written in capitals too.
  EXPECT_TRUE(VerifyReleaseSignature(key.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x")),
                                     key.PublicKeyHex().toUpper()));
}

TEST(ReleaseSignature, AnotherKeyIsRefused) {
  const ReleaseSigningKey maker;
  const ReleaseSigningKey attacker;
  QString error;
  // The archive is correctly signed, only by the other key, so nothing but the choice of public
  // key can cause the refusal.
  EXPECT_FALSE(
      VerifyReleaseSignature(attacker.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x")),
                             maker.PublicKeyHex(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("does not match")));
}

TEST(ReleaseSignature, AnyChangedByteIsRefused) {
  const ReleaseSigningKey key;
  const QByteArray archive = key.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x"));
  // A byte of the header, of the first and last file, and of the signature itself.
  for (qsizetype position : {qsizetype(0), qsizetype(30), archive.indexOf("end\n") + 4,
                             archive.size() - 65, archive.size() - 64, archive.size() - 1}) {
    QByteArray tampered = archive;
    // Flipping the lowest bit always gives a different byte, whatever was there before.
    tampered[position] = static_cast<char>(tampered[position] ^ 0x01);
    EXPECT_FALSE(VerifyReleaseSignature(tampered, key.PublicKeyHex())) << position;
  }
  EXPECT_FALSE(VerifyReleaseSignature(archive + 'x', key.PublicKeyHex()));
  EXPECT_FALSE(VerifyReleaseSignature(archive.chopped(1), key.PublicKeyHex()));
  // Exactly a signature with nothing signed in front of it; the next line is one byte too short
  // even for that.
  EXPECT_FALSE(VerifyReleaseSignature(archive.right(64), key.PublicKeyHex()));
  EXPECT_FALSE(VerifyReleaseSignature(archive.right(63), key.PublicKeyHex()));
}

TEST(ReleaseSignature, ABuildWithoutKeyRefusesEveryFile) {
  const ReleaseSigningKey key;
  const QByteArray archive = key.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x"));
  QString error;
  EXPECT_FALSE(VerifyReleaseSignature(archive, QString(), &error));
  // A missing key has its own message, distinct from the one for a malformed key below.
  EXPECT_TRUE(error.contains(QStringLiteral("no update public key")));
}

TEST(ReleaseSignature, AMalformedKeyIsRefused) {
  const ReleaseSigningKey key;
  const QByteArray archive = key.SignedArchive("1.0.0.1", ReleaseSigningKey::Entries("x"));
  const QString good = key.PublicKeyHex();
  // One digit short, one too many, then two of the right length with characters that are not
  // hexadecimal. The last two matter because QByteArray::fromHex skips such characters instead of
  // failing, so a length check on the text alone would not catch them.
  for (const QString& bad : {good.left(63), good + u'0', good.left(63) + u'g', QString(64, u' ')}) {
    QString error;
    EXPECT_FALSE(VerifyReleaseSignature(archive, bad, &error)) << bad.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("not 64 hexadecimal"))) << bad.toStdString();
  }
}

// A file that cannot be opened reads as empty, so an output the script failed to write shows up as
// a failed check in the caller.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a piece of bash with the signing functions of scripts/release loaded, in folder; "$1" is
// the pack tool.
int RunWithReleaseFunctions(const QString& folder, const QString& script) {
#ifdef _WIN32
  // The pack tool is this build's Windows program: the host's bash runs it with Wine, and its
  // absolute paths, the host's, are on Wine's drive Z:.
  const QString pack = QStringLiteral("korvel_release_pack");
  // The function stands in for the pack tool under the name passed as "$1". It saves "$2" first,
  // because inside a function "$2" means the function's own argument. An argument such as /tmp/a
  // becomes Z:/tmp/a; relative ones pass unchanged.
  const QString prelude = QStringLiteral(
      "pack_exe=$2; korvel_release_pack() { local a args=(); for a; do [[ $a == /* ]] && "
      "a=Z:$a; args+=(\"$a\"); done; \"$KORVEL_HOST_WINE\" \"$pack_exe\" \"${args[@]}\"; }; ");
#else
  const QString pack = QStringLiteral(KORVEL_RELEASE_PACK);
  const QString prelude;
#endif
  PeerProcess bash;
  bash.SetWorkingDirectory(folder);
  // After -c and the script, bash assigns the remaining arguments from "$0" on: the source folder,
  // the pack command, then the path of the pack program, which only the Windows prelude reads.
  // With set -e the first failing command ends the script with its own status, so 0 means that
  // every step worked.
  bash.Start(
      QStringLiteral("bash"),
      {QStringLiteral("-c"),
       QStringLiteral("set -e; source \"$0/scripts/lib/release-sign.sh\"; ") + prelude + script,
       QStringLiteral(KORVEL_SOURCE_DIR), pack, QStringLiteral(KORVEL_RELEASE_PACK)});
  const bool finished = bash.WaitForFinished(60000);
  std::cout << (bash.StandardOutput() + bash.StandardError()).toStdString();
  // -1 is no exit status bash can return, so a script that did not finish matches neither the 0
  // nor the 7 that the tests expect.
  return finished ? bash.ExitCode() : -1;
}

TEST(ReleaseScript, SignsAFileThatTheUpdaterAccepts) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("files")));
  const QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("1.0.0.1");
  for (const ReleaseEntry& entry : entries) {
    QFile file(dir.filePath(QStringLiteral("files/") + entry.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(entry.bytes);
    file.close();
    // Only the owner gets rights here, yet the archive must hold 0100755 or 0100644, as compared
    // below. The pack tool therefore has to write one of the two release modes and not copy the
    // rights found on disk.
    file.setPermissions(entry.mode == 0100755
                            ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                            : QFile::ReadOwner | QFile::WriteOwner);
  }
  // A throwaway key made as the README tells a maker to make one.
  ASSERT_EQ(
      RunWithReleaseFunctions(
          dir.path(), QStringLiteral("openssl genpkey -algorithm ed25519 -out maker.pem; "
                                     "korvel_public_key_hex maker.pem > public.hex; "
                                     "korvel_make_installation_file \"$1\" 1.0.0.1 files maker.pem "
                                     "KorvelTV-1.0.0.1.korvel; "
                                     "korvel_manifest_section KorvelTV-1.0.0.1.korvel 1.0.0.1 "
                                     "https://updates.example/KorvelTV/ > section.txt")),
      0);

  const QByteArray archive = ReadAll(dir.filePath(QStringLiteral("KorvelTV-1.0.0.1.korvel")));
  // Trimmed because a line end would make the text longer than 64 characters, and the verifier
  // refuses such a key.
  const QString publicKey =
      QString::fromLatin1(ReadAll(dir.filePath(QStringLiteral("public.hex"))).trimmed());
  QString error;
  EXPECT_TRUE(VerifyReleaseSignature(archive, publicKey, &error)) << error.toStdString();
  ReleaseArchive release;
  ASSERT_TRUE(ReleaseArchive::Parse(archive, &release, &error)) << error.toStdString();
  EXPECT_EQ(release.version, QStringLiteral("1.0.0.1"));
  ASSERT_EQ(release.entries.size(), entries.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(release.entries[i].name, entries[i].name);
    EXPECT_EQ(release.entries[i].mode, entries[i].mode);
    EXPECT_EQ(release.entries[i].bytes, entries[i].bytes);
  }

  // The inner call with Z_NULL returns zlib's starting value. The length is cast to zlib's 32-bit
  // type, which is ample for these small files.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(archive.constData()),
                          static_cast<uInt>(archive.size()));
  // The key is new on each run, so signature and hashes change too and have to be computed from
  // the file itself. The CRC is padded to 8 digits, as in 1A2B becoming 00001A2B; without that, a
  // value with leading zeros would fail only now and then.
  const QByteArray expected =
      "[KorvelTV]\nVersion=1.0.0.1\n"
      "DownloadFileURL=https://updates.example/KorvelTV/KorvelTV-1.0.0.1.korvel\n"
      "SHA1Hash=" +
      QCryptographicHash::hash(archive, QCryptographicHash::Sha1).toHex().toUpper() +
      "\nMD5Hash=" + QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex().toUpper() +
      "\nCRC32Hash=" +
      QByteArray::number(static_cast<qulonglong>(crc), 16).rightJustified(8, '0').toUpper() + "\n";
  EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("section.txt"))), expected);
}

TEST(ReleaseScript, RefusesAKeyThatIsNotEd25519) {
  // If openssl fails, set -e ends the script with the status of openssl; an accepted key gives 0.
  // The refusal is tested inside an if because set -e does not end the script there, which leaves
  // the else branch to report 7.
  QTemporaryDir dir;
  // 7 only when the key was made and then refused.
  EXPECT_EQ(RunWithReleaseFunctions(
                dir.path(), QStringLiteral("openssl genpkey -algorithm EC -pkeyopt "
                                           "ec_paramgen_curve:P-256 -out maker.pem; "
                                           "if korvel_public_key_hex maker.pem; then exit 0; "
                                           "else exit 7; fi")),
            7);
}

}  // namespace
