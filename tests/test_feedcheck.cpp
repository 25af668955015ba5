// Runs the built feed checker on fixture feeds under Dutch and Belgian regional settings and
// compares its output byte for byte with the expected files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/FifoFiles.h"

namespace {

const QString kChecker = QStringLiteral(KORVEL_BINARY_DIR "/src/korvel-feedcheck");
const QString kData = QStringLiteral(KORVEL_TEST_DATA "/feed/");

struct CheckerRun {
  QByteArray out;
  QByteArray err;
  int status = -1;
};

CheckerRun RunChecker(const QStringList& args, const QString& lang) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LC_ALL"));
  env.remove(QStringLiteral("LC_TIME"));
  env.remove(QStringLiteral("LC_NUMERIC"));
  env.insert(QStringLiteral("LANG"), lang);
  process.setProcessEnvironment(env);
  process.start(kChecker, args);
  EXPECT_TRUE(process.waitForFinished(30000)) << "checker did not finish";
  CheckerRun run;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

QByteArray Golden(const char* name) {
  if (*name == '\0') return {};
  QFile file(kData + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing golden file " << name;
  return file.readAll();
}

struct Case {
  const char* feed;
  const char* lang;
  const char* expectedOut;  // golden file, or "" for no rides
  const char* expectedErr;
  int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.feed << " under " << c.lang; }

class FeedCheck : public ::testing::TestWithParam<Case> {};

TEST_P(FeedCheck, PrintsRidesErrorAndStatus) {
  const Case& c = GetParam();
  const CheckerRun run = RunChecker({kData + QLatin1String(c.feed)}, QLatin1String(c.lang));
  EXPECT_EQ(run.out, Golden(c.expectedOut));
  EXPECT_EQ(run.err, QByteArray(c.expectedErr));
  EXPECT_EQ(run.status, c.status);
}

constexpr const char* kNl = "nl_NL.UTF-8";
constexpr const char* kBe = "nl_BE.UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FeedCheck,
    ::testing::Values(
        Case{"two_rides.xml", kNl, "two_rides.nl_NL.out", "", 0},
        // Tijdstip is converted before Datum, so its error is the one reported.
        Case{"two_rides.xml", kBe, "", "''05-03-2024 09:15'' is not a valid date and time\n", 1},
        Case{"edge_cases.xml", kNl, "edge_cases.nl_NL.out", "", 0},
        Case{"nl_BE.xml", kBe, "nl_BE.nl_BE.out", "", 0},
        Case{"nl_BE.xml", kNl, "", "''5/03/2024 09:15'' is not a valid date and time\n", 1},
        Case{"unclosed_last.xml", kNl, "unclosed_last.nl_NL.out", "", 0},
        Case{"truncated.xml", kNl, "", "", 0},
        Case{"bad_ritnummer.xml", kNl, "bad_ritnummer.nl_NL.out",
             "'12a' is not a valid integer value for field 'Ritnummer'\n", 1},
        Case{"bad_date.xml", kNl, "bad_date.nl_NL.out", "''31-02-2024'' is not a valid date\n", 1},
        Case{"bad_datetime.xml", kNl, "bad_datetime.nl_NL.out",
             "''25:00'' is not a valid date and time\n", 1},
        Case{"utf8_bom.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf8_bom.xml", kBe, "utf8_bom.nl_NL.out", "", 0},
        Case{"ansi.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf16le.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf16be.xml", kBe, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf8_no_bom.xml", kNl, "utf8_no_bom.nl_NL.out", "", 0},
        Case{"line_ends.xml", kNl, "line_ends.nl_NL.out", "", 0},
        Case{"nul_after_block.xml", kNl, "nul_after_block.nl_NL.out", "", 0},
        Case{"nul_inside_block.xml", kNl, "", "", 0}, Case{"no_infoblok.xml", kNl, "", "", 0},
        Case{"infoblok_reversed.xml", kNl, "", "", 0}, Case{"no_rides.xml", kBe, "", "", 0},
        Case{"empty.xml", kNl, "", "", 0}));

TEST(FeedCheckFiles, UnreadableFileGivesStatusTwo) {
  QTemporaryDir dir;
  // A folder where the file should be cannot be opened as a file (root reads any plain file).
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  ASSERT_TRUE(QDir().mkdir(path));
  const CheckerRun run = RunChecker({path}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(run.err.startsWith("Cannot open file \"" + path.toUtf8() + "\". ")) << run.err.data();
  EXPECT_TRUE(run.err.endsWith('\n'));
  EXPECT_EQ(run.err.count('\n'), 1);
}

TEST(FeedCheckFiles, FifoGivesStatusTwoAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  ASSERT_TRUE(MakeFifo(path));
  // A checker waiting for a writer is ended when the run's time is up, and fails the test.
  const CheckerRun run = RunChecker({path}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("Cannot open file \"" + path.toUtf8() + "\". ")) << run.err.data();
}

// A feed the checker cannot hold ends with a message and status 2, never an abort: one beyond
// the size any feed may have, and one below it that does not fit in the memory the run may use.
TEST(FeedCheckFiles, FeedTooLargeToHoldGivesStatusTwo) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(qint64(3) << 30));  // sparse: no disk space taken
  file.close();
  CheckerRun run = RunChecker({path}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("Cannot read file \"" + path.toUtf8() + "\". ")) << run.err.data();

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit and the address sanitizer do not go together";
#else
  ASSERT_TRUE(file.resize(qint64(900) << 20));
  QProcess process;
  process.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("ulimit -v 600000 && exec \"$0\" \"$1\""),
                 kChecker, path});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  const QByteArray err = process.readAllStandardError();
  EXPECT_TRUE(err.startsWith("Cannot read file \"" + path.toUtf8() + "\". ")) << err.data();
#endif
}

TEST(FeedCheckFiles, MissingFileGivesStatusTwo) {
  const CheckerRun run =
      RunChecker({kData + QStringLiteral("does_not_exist.xml")}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("Cannot open file ")) << run.err.data();
}

TEST(FeedCheckFiles, UsageErrorGivesStatusTwo) {
  EXPECT_EQ(RunChecker({}, QLatin1String(kNl)).status, 2);
  const QString feed = kData + QStringLiteral("two_rides.xml");
  const CheckerRun run = RunChecker({feed, feed}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
}

}  // namespace
