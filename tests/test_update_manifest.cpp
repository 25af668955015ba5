/*
 * Checks how update information is read and used: profile text is parsed into a manifest, the
 * section name is taken from the program's arguments, and versions, file sizes, file names, header
 * lengths and readme text are worked out. Larger sets of expected results sit in tables whose rows
 * a loop passes to the function under test. SCOPED_TRACE names the row that fails, and EXPECT lets
 * the later rows still run. The tests share no state that changes, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "update/core/ProfileString.h"
#include "update/core/UpdateManifest.h"

namespace {

using Unit = TVexaAppUpdateFileSizeUnit;

// Writes the low byte of each UTF-16 unit first, after the mark FF FE. For example, V (U+0056)
// becomes 56 00 and € (U+20AC) becomes AC 20. The zero bytes survive because they are appended as
// single chars, not as C strings.
QByteArray Utf16LeWithBom(const QString& text) {
  QByteArray bytes("\xFF\xFE");
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

TEST(ProfileString, ReadsByTheWindowsRules) {
  // The line endings are mixed on purpose: TwoPairs ends in a bare LF and Ansi in a bare CR, and
  // both must end the line. Otherwise the second heading would become part of Ansi's value. Blanks
  // around a key and its value are dropped, while blanks inside quotes stay.
  const QByteArray text =
      "; a comment\r\n"
      "[Other]\r\n"
      "Version=0.0.0.1\r\n"
      "[korveltv]\r\n"
      "  version  =  9.0.0.18  \r\n"
      "VERSION=9.9.9.9\r\n"
      "Quoted=\"  with blanks  \"\r\n"
      "HalfQuoted=\"open\r\n"
      "Inner=a\"b\"c\r\n"
      "TwoPairs=\"\"x\"\"\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "Ansi=caf\xE9 \x80\r"
      "[KorvelTV]\r\n"
      "Version=second section\r\n"
      "Later=never read\r\n";
  const TProfileFile file(text);
  struct Case {
    const char* section;
    const char* key;
    // A QString, unlike the two names, because € is not in Latin-1 and fromLatin1 could not
    // produce it.
    QString value;
  };
  const Case cases[] = {
      {"KorvelTV", "Version", QStringLiteral("9.0.0.18")},  // first section, first key, any case
      {"KORVELTV", "VERSION", QStringLiteral("9.0.0.18")},
      {"Other", "Version", QStringLiteral("0.0.0.1")},
      {"KorvelTV", "Quoted", QStringLiteral("  with blanks  ")},
      {"KorvelTV", "HalfQuoted", QStringLiteral("\"open")},
      {"KorvelTV", "Inner", QStringLiteral("a\"b\"c")},
      {"KorvelTV", "TwoPairs", QStringLiteral("\"x\"")},
      {"KorvelTV", "Empty", QString()},
      {"KorvelTV", "NoEquals", QString()},
      {"KorvelTV", "Ansi", QStringLiteral("café €")},
      {"KorvelTV", "Later", QString()},  // only in the second section of that name
      {"Missing", "Version", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // One enclosing pair of quotes is removed, so ""x"" gives "x", and a quote without its partner
    // stays. An empty value, a line without an equals sign, a missing key and a missing section
    // look alike here: Qt compares a null and an empty string as equal.
    EXPECT_EQ(file.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value);
  }
}

TEST(ProfileString, CutsValuesAt2047Characters) {
  const QString long3000(3000, u'7');
  // The quotes fix the order of the steps: they come off before the cut. Cutting first would keep
  // the opening quote and 2046 digits instead of 2047 digits.
  const QByteArray text = "[KorvelTV]\r\nDownloadFileURL=\"" + long3000.toLatin1() + "\"\r\n";
  const QString value =
      TProfileFile(text).ReadString(QStringLiteral("KorvelTV"), QStringLiteral("DownloadFileURL"));
  EXPECT_EQ(value, long3000.left(2047));
}

TEST(ProfileString, Utf16LittleEndianByItsMark) {
  const QByteArray bytes = Utf16LeWithBom(QStringLiteral("[KorvelTV]\r\nVersion=9.0.0.18 ü€\r\n"));
  EXPECT_EQ(TProfileFile(bytes).ReadString(QStringLiteral("KorvelTV"), QStringLiteral("Version")),
            QStringLiteral("9.0.0.18 ü€"));
  // Without the mark the same bytes are Windows-1252 text, which holds no section heading.
  EXPECT_EQ(
      TProfileFile(bytes.mid(2)).ReadString(QStringLiteral("KorvelTV"), QStringLiteral("Version")),
      QString());
}

TEST(ProfileString, Utf8ByItsMark) {
  // C3 A9 is one character in UTF-8 and two in Windows-1252, so the value read shows which
  // decoding was used.
  const QByteArray text = "[KorvelTV]\r\nVersion=9.0.0.18 caf\xC3\xA9\r\n";
  const QString section = QStringLiteral("KorvelTV");
  const QString key = QStringLiteral("Version");
  // The mark is passed over: the heading on the first line is found, the value read as UTF-8.
  EXPECT_EQ(TProfileFile("\xEF\xBB\xBF" + text).ReadString(section, key),
            QStringLiteral("9.0.0.18 café"));
  // Without the mark the same bytes are Windows-1252.
  EXPECT_EQ(TProfileFile(text).ReadString(section, key), QStringLiteral("9.0.0.18 cafÃ©"));
}

TEST(UpdateManifest, ReadsTheSevenKeysOfItsSection) {
  const QByteArray text =
      "[KorvelTV]\r\n"
      "Version=9.0.0.18\r\n"
      "DownloadFileURL=http://example.test/files/setup.exe\r\n"
      "ReadmeFileURL=http://example.test/readme.txt\r\n"
      "UpdatePageURL=http://example.test/\r\n"
      "CRC32Hash=0A1B2C3D\r\n"
      "MD5Hash=d41d8cd98f00b204e9800998ecf8427e\r\n"
      "SHA1Hash=DA39A3EE5E6B4B0D3255BFEF95601890AFD80709\r\n";
  const TUpdateManifest manifest = ReadUpdateManifest(text, QStringLiteral("KorvelTV"));
  EXPECT_EQ(manifest.Version, QStringLiteral("9.0.0.18"));
  EXPECT_EQ(manifest.DownloadFileURL, QStringLiteral("http://example.test/files/setup.exe"));
  EXPECT_EQ(manifest.ReadmeFileURL, QStringLiteral("http://example.test/readme.txt"));
  EXPECT_EQ(manifest.UpdatePageURL, QStringLiteral("http://example.test/"));
  EXPECT_EQ(manifest.CRC32Hash, QStringLiteral("0A1B2C3D"));
  EXPECT_EQ(manifest.MD5Hash, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));  // as written
  EXPECT_EQ(manifest.SHA1Hash, QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));

  // Text without the section heading, such as an HTML page, gives empty fields; the result has no
  // separate error sign.
  const TUpdateManifest page =
      ReadUpdateManifest("<html>Not here</html>", QStringLiteral("KorvelTV"));
  EXPECT_TRUE(page.Version.isEmpty());
  EXPECT_TRUE(page.DownloadFileURL.isEmpty());
}

// Both slash and backslash end a folder name. When the program is rundll32.exe, the name comes
// from the second argument, up to its comma; without a comma the section is empty. The upper-case
// row shows that this match is case-sensitive: RUNDLL32.EXE is treated as an ordinary program.
TEST(UpdateManifest, SectionIsTheProgramFileNameUpToItsFirstDot) {
  struct Case {
    QStringList arguments;
    const char* section;
  };
  const Case cases[] = {
      {{QStringLiteral("/opt/korvel/KorvelTV.bin")}, "KorvelTV"},
      {{QStringLiteral("C:\\Korvel\\KorvelTV.exe")}, "KorvelTV"},
      {{QStringLiteral("KorvelTV")}, "KorvelTV"},
      {{QStringLiteral("/opt/korvel/Korvel.TV.bin")}, "Korvel"},
      {{QStringLiteral("C:\\Windows\\rundll32.exe"),
        QStringLiteral("C:\\Korvel\\KorvelTools.dll,Entry")},
       "KorvelTools"},
      {{QStringLiteral("rundll32.exe"), QStringLiteral("KorvelTools.dll")}, ""},
      {{QStringLiteral("RUNDLL32.EXE"), QStringLiteral("Other.dll,Entry")}, "RUNDLL32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    EXPECT_EQ(ManifestSectionFor(c.arguments), QString::fromLatin1(c.section));
  }
}

TEST(UpdateManifest, VersionsCompareAsText) {
  struct Case {
    const char* running;
    const char* offered;
    bool newer;
  };
  const Case cases[] = {
      {"9.0.0.17", "9.0.0.18", true},
      {"9.0.0.17", "9.0.0.9", true},
      {"9.0.0.17", "10.0.0.0", false},
      {"9.0.0.17", "9.0.0.17", false},
      {"9.0.0.17", "", false},
      {"", "1.0.0.0", true},
      {"", "", false},
      {"9.0.0.1", "9.0.0.17", true},
      {"9.0.0.17", "9.0.0.1", false},
      {"1.0.0.0a", "1.0.0.0B", false},  // case counts
      {"1.0.0.0B", "1.0.0.0a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.running) + " vs " + c.offered);
    EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.running), QString::fromLatin1(c.offered)),
              c.newer);
  }
}

struct SizeCase {
  Unit unit;
  qint64 size;
  const char* text;  // with a comma as thousands separator
};

// Auto moves to the next unit only above 1024 of the current one: 1024 stays in B, and 1025
// becomes 1 KB. GB is the last step, hence 2,048 GB. Division drops the remainder, so 5000000 /
// 1048576 gives 4. With a fixed unit, a size above zero but below one unit shows as 1, and zero
// stays 0.
const SizeCase kSizeRules[] = {
    {Unit::Auto, 0, "0 B"},
    {Unit::Auto, 1, "1 B"},
    {Unit::Auto, 1000, "1,000 B"},
    {Unit::Auto, 1024, "1,024 B"},
    {Unit::Auto, 1025, "1 KB"},
    {Unit::Auto, 1048576, "1,024 KB"},
    {Unit::Auto, 1048577, "1 MB"},
    {Unit::Auto, 5000000, "4 MB"},
    {Unit::Auto, 1073741824, "1,024 MB"},
    {Unit::Auto, 1073741825, "1 GB"},
    {Unit::Auto, 3221225472, "3 GB"},
    {Unit::Auto, 2199023255552, "2,048 GB"},
    {Unit::Bytes, 0, "0 B"},
    {Unit::Bytes, 123456, "123,456 B"},
    {Unit::Bytes, 1234567, "1,234,567 B"},
    {Unit::KiloBytes, 0, "0 KB"},
    {Unit::KiloBytes, 1, "1 KB"},
    {Unit::KiloBytes, 1023, "1 KB"},
    {Unit::KiloBytes, 2047, "1 KB"},
    {Unit::KiloBytes, 1500000, "1,464 KB"},
    {Unit::MegaBytes, 0, "0 MB"},
    {Unit::MegaBytes, 1048575, "1 MB"},
    {Unit::MegaBytes, 15000000, "14 MB"},
    {Unit::GigaBytes, 0, "0 GB"},
    {Unit::GigaBytes, 1073741823, "1 GB"},
    {Unit::GigaBytes, 5000000000, "4 GB"},
};

TEST(FormatFileSize, FollowsTheRulesWithTheUsersThousandsSeparator) {
  for (const char* name : {"en_US", "nl_NL"}) {
    const QLocale locale(QString::fromLatin1(name));
    for (const SizeCase& c : kSizeRules) {
      QString expected = QString::fromLatin1(c.text);
      expected.replace(u',', locale.groupSeparator());
      SCOPED_TRACE(std::string(name) + " " + c.text);
      EXPECT_EQ(FormatFileSize(c.size, c.unit, locale), expected);
    }
  }
  // The expected texts in the loop take their separator from the same locale, so they would follow
  // a wrong one too. This literal pins the Dutch point.
  EXPECT_EQ(FormatFileSize(1048576, Unit::Auto, QLocale(QStringLiteral("nl_NL"))),
            QStringLiteral("1.024 KB"));
}

// Backslashes separate segments too, so ..\..\setup.exe leaves just setup.exe. A last segment of .
// or .. gives an empty name, since joined to a folder it would mean that folder or its parent. A
// query is not cut off.
TEST(FileNameFromURL, TakesTheLastSegmentAndNeverAFolder) {
  struct Case {
    const char* url;
    const char* name;
  };
  const Case cases[] = {
      {"http://example.test/files/setup.exe", "setup.exe"},
      {"http://example.test/files/..\\..\\setup.exe", "setup.exe"},
      {"http://example.test/get?file=setup.exe", "get?file=setup.exe"},
      {"setup.exe", "setup.exe"},
      {"http://example.test/files/", ""},
      {"http://example.test/files/..", ""},
      {"http://example.test/files/.", ""},
      {"http://example.test/files/a\\..", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(FileNameFromURL(QString::fromLatin1(c.url)), QString::fromLatin1(c.name));
  }
}

// A line without the blank is passed over, but the first one with it settles the result even if
// its number is unusable: abc gives 0, although a 5 follows. The result is an int, so 2147483648,
// one above its maximum, gives 0 as well. Zero therefore also stands for an unknown length.
TEST(ContentLength, FirstLineWithOneBlankAfterTheColonDecides) {
  struct Case {
    QStringList lines;
    int size;
  };
  const Case cases[] = {
      {{QStringLiteral("HTTP/1.1 200 OK"), QStringLiteral("Content-Length: 1234")}, 1234},
      {{QStringLiteral("CONTENT-LENGTH: 1234")}, 1234},
      {{QStringLiteral("Content-Length:1234")}, 0},
      {{QStringLiteral("Content-Length:1234"), QStringLiteral("Content-Length: 99")}, 99},
      {{QStringLiteral("Content-Length: 2147483647")}, 2147483647},
      {{QStringLiteral("Content-Length: 2147483648")}, 0},
      {{QStringLiteral("Content-Length: abc"), QStringLiteral("Content-Length: 5")}, 0},
      {{QStringLiteral("Content-Length: 7"), QStringLiteral("Content-Length: 5")}, 7},
      {{QStringLiteral("X-Content-Length: 7")}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join(u'|').toStdString());
    EXPECT_EQ(ContentLengthFromHeader(c.lines), c.size);
  }
}

TEST(Readme, DecodedByByteOrderMarkElseWindows1252) {
  // CR LF becomes LF, and the line end after the last line is dropped.
  EXPECT_EQ(DecodeReadme("Nieuw in 9.0:\r\n- caf\xE9\r\n"),
            QStringLiteral("Nieuw in 9.0:\n- café"));
  // The literal is split because a hex escape takes every hex digit that follows: joined, \xBF
  // would swallow the letters c, a and f.
  EXPECT_EQ(DecodeReadme("\xEF\xBB\xBF"
                         "caf\xC3\xA9\n"),
            QStringLiteral("café"));
  EXPECT_EQ(DecodeReadme(Utf16LeWithBom(QStringLiteral("€\r\nx"))), QStringLiteral("€\nx"));
}

}  // namespace
