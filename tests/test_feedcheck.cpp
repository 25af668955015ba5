// Runs the built feed checker on fixture feeds under Dutch and Belgian regional settings and
// compares its output byte for byte with the expected files, and its warnings about what the
// display passes over without a word.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "feed/FeedReader.h"

namespace {

// The path is built at compile time: KORVEL_BINARY_DIR must be a string literal, because the
// compiler joins it to the literal beside it.
const QString kChecker = QStringLiteral(KORVEL_BINARY_DIR "/src/korvel-feedcheck");
// The slash at the end is part of the constant, since the tests append a bare file name.
const QString kData = QStringLiteral(KORVEL_TEST_DATA "/feed/");
const QString kCheckData = QStringLiteral(KORVEL_TEST_DATA "/feedcheck/");

// The outcome of one run. The status starts at -1, a value no test expects, so that a run without
// a proper exit code cannot pass for a good one.
struct CheckerRun {
  QByteArray out;
  QByteArray err;
  int status = -1;
};

// Runs the checker to its end and collects both streams. LC_ALL outranks LC_TIME and LC_NUMERIC,
// which in turn outrank LANG, so all three are removed; otherwise the settings of the machine
// running the tests would decide how dates are read, and not lang.
CheckerRun RunChecker(const QStringList& args, const QString& lang) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LC_ALL"));
  env.remove(QStringLiteral("LC_TIME"));
  env.remove(QStringLiteral("LC_NUMERIC"));
  env.insert(QStringLiteral("LANG"), lang);
  process.setProcessEnvironment(env);
  process.start(kChecker, args);
  // An EXPECT, as the ASSERT macros return without a value and so cannot stand in a function that
  // returns one. A checker still running after 30 seconds is killed when process is destroyed.
  EXPECT_TRUE(process.waitForFinished(30000)) << "checker did not finish";
  CheckerRun run;
  // Lines end as the system ends them in a console: CR LF on Windows.
  run.out = process.readAllStandardOutput().replace("\r\n", "\n");
  run.err = process.readAllStandardError().replace("\r\n", "\n");
  // The exit code means something only after a normal exit, so a crash is reported as -1.
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// Windows takes the regional settings from the user's profile, not from LANG: there a run under
// other regional settings than the test's own cannot be made.
bool CanRunUnder(const char* lang) {
#ifdef Q_OS_WIN
  // The comparison is with the whole name, encoding included: LANG must read "nl_NL.UTF-8" for the
  // Dutch cases to run. With LANG unset it is empty, matches neither language, and the cases are
  // skipped.
  return qEnvironmentVariable("LANG") == QLatin1String(lang);
#else
  Q_UNUSED(lang);
  return true;
#endif
}

// A path as the checker's messages show it: with the system's own separators.
QByteArray Shown(const QString& path) { return QDir::toNativeSeparators(path).toUtf8(); }

// Returns the expected bytes, nothing for an empty name. A missing file is recorded as a failure
// and also gives no bytes, so the test goes on to its other checks. The file is read without text
// conversion while RunChecker turns CR LF into LF, so a golden file must hold bare LF line ends to
// match.
QByteArray Golden(const char* name) {
  if (*name == '\0') return {};
  QFile file(kData + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing golden file " << name;
  return file.readAll();
}

// One fixture feed, the settings it is read under and all that must come of it. The expected error
// text is the whole of standard error, so "" demands that the checker writes nothing there.
struct Case {
  const char* feed;
  const char* lang;
  const char* expectedOut;  // golden file, or "" for no rides
  const char* expectedErr;
  int status;
};

// GoogleTest finds this function by the type of its argument, so it must stay in the namespace of
// Case. Without it a failure would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.feed << " under " << c.lang; }

class FeedCheck : public ::testing::TestWithParam<Case> {};

// The three checks do not stop the test, so one failing run shows the output, the messages and the
// status together.
TEST_P(FeedCheck, PrintsRidesErrorAndStatus) {
  const Case& c = GetParam();
  if (!CanRunUnder(c.lang)) GTEST_SKIP() << "the regional settings are the Windows user's";
  const CheckerRun run = RunChecker({kData + QLatin1String(c.feed)}, QLatin1String(c.lang));
  EXPECT_EQ(run.out, Golden(c.expectedOut));
  EXPECT_EQ(run.err, QByteArray(c.expectedErr));
  EXPECT_EQ(run.status, c.status);
}

constexpr const char* kNl = "nl_NL.UTF-8";
constexpr const char* kBe = "nl_BE.UTF-8";

// These texts are macros because the tables join them to neighbouring literals, which works with
// literals only and not with constants. This one begins a new line of output, so the message
// before it must end in a newline.
#define NL_DATES                                                                              \
  "warning: the dates do not fit the regional settings (nl_NL): they are read as dd-MM-yyyy " \
  "HH:mm, for example 17-12-2026 14:05 (Tijdstip and Verwacht may also be a time alone)\n"
#define BE_DATES                                                                              \
  "warning: the dates do not fit the regional settings (nl_BE): they are read as dd/MM/yyyy " \
  "HH:mm, for example 17/12/2026 14:05 (Tijdstip and Verwacht may also be a time alone)\n"
// The tag names appear in the warnings in exactly this order, so a change of names or order in the
// checker has to be made here too.
#define SEVEN "Ritnummer, Reiziger, Wagen, Datum, Tijdstip, Verwacht, Opmerking"
// Starts with a blank because it follows the quoted entity, and has no newline because some
// warnings go on with a count after it.
#define NOT_DECODED " is shown as written, entities are not decoded (write the character itself)"
#define NO_INFOBLOK "warning: no <KorvelInfoBlok> in the file: the display shows no rides\n"
#define NO_INFOBLOK_END "warning: no </KorvelInfoBlok> in the file: the display shows no rides\n"
#define NO_RIDES                                                                           \
  "warning: no complete <RitInformatie> block in the <KorvelInfoBlok>: the display shows " \
  "no rides\n"

// The whole error stream is compared, so the order of messages counts: a conversion error comes
// before the hint about dates. Warnings alone leave the status at 0, a field that cannot be
// converted makes it 1. Several encodings share the golden file utf8_bom.nl_NL.out, as the
// encoding must not change what is printed. In utf8_no_bom.xml the bytes C3 BC are read as two
// Windows-1252 characters, which come out in UTF-8 as C3 83 and C2 BC.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FeedCheck,
    ::testing::Values(
        Case{"two_rides.xml", kNl, "two_rides.nl_NL.out", "", 0},
        // Tijdstip is converted before Datum, so its error is the one reported.
        Case{"two_rides.xml", kBe, "",
             "ride 1, field 'Tijdstip': ''05-03-2024 09:15'' is not a valid date and "
             "time\n" BE_DATES,
             1},
        Case{"edge_cases.xml", kNl, "edge_cases.nl_NL.out",
             "warning: ride 8: tag <b> is not one of " SEVEN " and is ignored\n"
             "warning: ride 8, Reiziger: '&amp;'" NOT_DECODED "\n",
             0},
        Case{"nl_BE.xml", kBe, "nl_BE.nl_BE.out", "", 0},
        Case{
            "nl_BE.xml", kNl, "",
            "ride 1, field 'Tijdstip': ''5/03/2024 09:15'' is not a valid date and time\n" NL_DATES,
            1},
        Case{"unclosed_last.xml", kNl, "unclosed_last.nl_NL.out",
             "warning: ride 3 has no </RitInformatie> before </KorvelInfoBlok>: it is left out\n",
             0},
        Case{"truncated.xml", kNl, "", NO_INFOBLOK_END, 0},
        Case{"bad_ritnummer.xml", kNl, "bad_ritnummer.nl_NL.out",
             "ride 2, field 'Ritnummer': '12a' is not a valid integer value for field "
             "'Ritnummer'\n",
             1},
        // A day that does not exist is no question of the regional settings.
        Case{"bad_date.xml", kNl, "bad_date.nl_NL.out",
             "ride 2, field 'Datum': ''31-02-2024'' is not a valid date\n", 1},
        Case{"bad_datetime.xml", kNl, "bad_datetime.nl_NL.out",
             "ride 3, field 'Verwacht': ''25:00'' is not a valid date and time\n", 1},
        Case{"utf8_bom.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf8_bom.xml", kBe, "utf8_bom.nl_NL.out", "", 0},
        Case{"ansi.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf16le.xml", kNl, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf16be.xml", kBe, "utf8_bom.nl_NL.out", "", 0},
        Case{"utf8_no_bom.xml", kNl, "utf8_no_bom.nl_NL.out",
             "warning: the file is UTF-8 without a byte-order mark: it is read as Windows-1252, "
             "so '\xC3\xBC' is shown as '\xC3\x83\xC2\xBC' (start the file with the mark EF BB "
             "BF, or write Windows-1252)\n",
             0},
        Case{"line_ends.xml", kNl, "line_ends.nl_NL.out", "", 0},
        Case{"nul_after_block.xml", kNl, "nul_after_block.nl_NL.out",
             "warning: the file holds a NUL character after 352 characters: everything after it "
             "is ignored\n",
             0},
        Case{"nul_inside_block.xml", kNl, "",
             "warning: the file holds a NUL character after 378 characters: everything after it "
             "is ignored\n" NO_INFOBLOK_END,
             0},
        Case{"no_infoblok.xml", kNl, "", NO_INFOBLOK, 0},
        Case{"infoblok_reversed.xml", kNl, "",
             "warning: the first </KorvelInfoBlok> stands before the first <KorvelInfoBlok>: the "
             "display shows no rides\n",
             0},
        Case{"no_rides.xml", kBe, "", NO_RIDES, 0}, Case{"empty.xml", kNl, "", NO_INFOBLOK, 0}));

// Feeds that the display reads without a word, though not as their writer meant: the checker
// says so on standard error, and its exit status stays that of the reading.
struct WarningCase {
  // A file in the feedcheck folder, not in the feed folder that Case uses.
  const char* feed;
  const char* lang;
  const char* expectedErr;
  int status;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.feed << " under " << c.lang; }

// A fixture class of its own, since a parameterized fixture is tied to one parameter type.
class FeedCheckWarnings : public ::testing::TestWithParam<WarningCase> {};

// Compares the messages and the status only; what the checker prints on standard output is left
// unchecked here, so these feeds need no golden files.
TEST_P(FeedCheckWarnings, NamesWhatTheDisplayPassesOver) {
  const WarningCase& c = GetParam();
  if (!CanRunUnder(c.lang)) GTEST_SKIP() << "the regional settings are the Windows user's";
  const CheckerRun run = RunChecker({kCheckData + QLatin1String(c.feed)}, QLatin1String(c.lang));
  EXPECT_EQ(run.err, QByteArray(c.expectedErr));
  EXPECT_EQ(run.status, c.status);
}

// Repeated trouble is folded into one line: Kenteken is named at ride 2, where it is first met,
// with a count of the further rides, and two '&amp;' in one field give one line with "2 times in
// all". clean.xml stands here twice on purpose: the same bytes pass under nl_NL and fail under
// nl_BE, so the date hint depends on the settings and not on the feed alone.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FeedCheckWarnings,
    ::testing::Values(
        WarningCase{"clean.xml", kNl, "", 0},
        WarningCase{"tag_case.xml", kNl,
                    "warning: ride 1: tag <ritnummer> is not one of " SEVEN
                    " and is ignored (names are case-sensitive: <Ritnummer>)\n"
                    "warning: ride 2: tag <reiziger> is not one of " SEVEN
                    " and is ignored (names are case-sensitive: <Reiziger>)\n"
                    "warning: ride 2: tag <Kenteken> is not one of " SEVEN
                    " and is ignored; also in 1 more ride\n",
                    0},
        WarningCase{"entities.xml", kNl,
                    "warning: ride 1, Reiziger: '&amp;'" NOT_DECODED "; 2 times in all\n"
                    "warning: ride 1, Opmerking: '&lt;'" NOT_DECODED "\n"
                    "warning: ride 1, Opmerking: '&gt;'" NOT_DECODED "\n"
                    "warning: ride 1, Opmerking: '&#233;'" NOT_DECODED "\n",
                    0},
        WarningCase{"unclosed_field.xml", kNl,
                    "warning: ride 1: <Reiziger> has no </Reiziger> after it: the ride has no "
                    "Reiziger\n",
                    0},
        WarningCase{"unclosed_only.xml", kNl,
                    "warning: ride 1 has no </RitInformatie> before </KorvelInfoBlok>: it is left "
                    "out\n" NO_RIDES,
                    0},
        // The year first, or dots: written for other regional settings.
        WarningCase{"dates_iso.xml", kNl,
                    "ride 1, field 'Tijdstip': ''2024-03-05 09:15'' is not a valid date and "
                    "time\n" NL_DATES,
                    1},
        WarningCase{"dates_dots.xml", kNl,
                    "ride 1, field 'Tijdstip': ''09.15'' is not a valid date and time\n" NL_DATES,
                    1},
        WarningCase{"clean.xml", kBe,
                    "ride 1, field 'Tijdstip': ''05-03-2024 09:15'' is not a valid date and "
                    "time\n" BE_DATES,
                    1}));

TEST(FeedCheckHelp, ExplainsTheToolAndEndsWell) {
  const CheckerRun run = RunChecker({QStringLiteral("--help")}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.isEmpty());
  EXPECT_TRUE(run.out.startsWith("Usage: korvel-feedcheck FILE\n")) << run.out.data();
  // Only these fragments are required, so the help may be reworded as long as each of them stays.
  for (const char* topic : {"warning: ", "regional settings", "byte-order mark", "Exit status"})
    EXPECT_TRUE(run.out.contains(topic)) << topic;
}

TEST(FeedCheckFiles, UnreadableFileGivesStatusTwo) {
  QTemporaryDir dir;
  // A folder where the file should be cannot be opened as a file (root reads any plain file).
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  // The path is absolute, so it does not matter which folder the default QDir stands for.
  ASSERT_TRUE(QDir().mkdir(path));
  const CheckerRun run = RunChecker({path}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
  // Only the start is compared, because the text after it gives a reason that may differ between
  // systems.
  EXPECT_TRUE(run.err.startsWith("Cannot open file \"" + Shown(path) + "\". ")) << run.err.data();
  EXPECT_TRUE(run.err.endsWith('\n'));
  // Together with the check above, this proves that the message is exactly one line.
  EXPECT_EQ(run.err.count('\n'), 1);
}

// A feed the checker cannot hold ends with a message and status 2, never an abort: one beyond
// the size any feed may have (as the display says), and one under a memory limit.
TEST(FeedCheckFiles, FeedTooLargeToHoldGivesStatusTwo) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/TV_KORVEL.XML");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // One byte over the bound is the smallest size that must be refused.
  ASSERT_TRUE(file.resize(kMaxFeedBytes + 1));  // sparse: no disk space taken
  file.close();
  CheckerRun run = RunChecker({path}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  // Here the full message is fixed, reason included.
  EXPECT_EQ(run.err, "Cannot read file \"" + Shown(path) + "\". File too large\n")
      << run.err.data();

#if defined(__SANITIZE_ADDRESS__)
  // The checks above have already run and still count when the rest is skipped here.
  GTEST_SKIP() << "an address space limit and the address sanitizer do not go together";
#else
  // The limit is set by a Unix shell, which a Windows test has not.
  if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
    GTEST_SKIP() << "no shell to set an address space limit";
  // The file is closed by now; resize then works on it by name. 900 << 20 is 943,718,400 bytes,
  // more than the whole address space allowed below: ulimit -v counts in units of 1024 bytes, so
  // 600000 gives 614,400,000.
  ASSERT_TRUE(file.resize(qint64(900) << 20));
  QProcess process;
  // With -c, the arguments after the command become $0 and $1, here the checker and the feed; the
  // quotes keep paths with blanks whole. The checker inherits the limit, and exec puts it in the
  // place of the shell, so the exit status read below is its own.
  process.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("ulimit -v 600000 && exec \"$0\" \"$1\""),
                 kChecker, path});
  ASSERT_TRUE(process.waitForFinished(30000));
  // An allocation failure that nobody catches would abort the checker, which QProcess reports as a
  // crash and not as a normal exit.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  const QByteArray err = process.readAllStandardError();
  EXPECT_TRUE(err.startsWith("Cannot read file \"" + Shown(path) + "\". ")) << err.data();
#endif
}

TEST(FeedCheckFiles, MissingFileGivesStatusTwo) {
  const CheckerRun run =
      RunChecker({kData + QStringLiteral("does_not_exist.xml")}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("Cannot open file ")) << run.err.data();
}

TEST(FeedCheckFiles, UsageErrorGivesStatusTwo) {
  // No argument at all is as wrong as two of them.
  EXPECT_EQ(RunChecker({}, QLatin1String(kNl)).status, 2);
  // A feed that reads well under nl_NL, so only the number of arguments can be the reason for the
  // refusal.
  const QString feed = kData + QStringLiteral("two_rides.xml");
  const CheckerRun run = RunChecker({feed, feed}, QLatin1String(kNl));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
}

}  // namespace
