#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTextDocument>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include "common/KorvelError.h"
#include "feed/Brello.h"
#include "monitor/core/DisplayCycle.h"
#include "pages/RtfReader.h"
#include "support/CycleSettingsStandIn.h"
#include "support/FifoFiles.h"
#include "support/TempProgramFolder.h"

namespace {

class FakeViews : public CycleViews {
 public:
  bool gridShown = true;  // the grid is visible when the window is built
  bool pageShown = false;
  QString page;
  QStringList titles = {"Datum", "Tijdstip", "Verwacht", "Reiziger", "Wagen", "Opmerking"};
  QStringList unloadable;  // page file names whose loading fails
  // Page file names whose loading raises something other than the program's own error.
  std::map<QString, std::function<void()>> failing;
  bool loadFiles = false;  // load the page files for real
  int pendingEventRuns = 0;
  int stopAfterRuns = -1;  // ProcessPendingEvents says "stop" from this run on
  int ridesRead = 0;
  int gridShowings = 0, gridHidings = 0, gridRedraws = 0;
  // What the area showed each time the reading let events run.
  QStringList showingWhileReading;

  void ShowGrid() override {
    gridShown = true;
    ++gridShowings;
  }
  void HideGrid() override {
    gridShown = false;
    ++gridHidings;
  }
  void RedrawGrid() override {
    EXPECT_TRUE(gridShown) << "only a list on the screen is drawn again";
    ++gridRedraws;
  }
  void ShowPage(const QString& path) override {
    page = path.section(u'/', -1);
    pageShown = true;
    if (unloadable.contains(page)) throw KorvelError(QStringLiteral("half written"));
    if (failing.count(page)) failing[page]();
    if (loadFiles) {
      QTextDocument document;
      LoadPageFile(path, document);
    }
  }
  void HidePage() override { pageShown = false; }
  void SetColumnTitle(int position, const QString& caption) override { titles[position] = caption; }
  bool ProcessPendingEvents() override {
    showingWhileReading << showing();
    ++pendingEventRuns;
    return stopAfterRuns < 0 || pendingEventRuns < stopAfterRuns;
  }
  void RidesRead() override { ++ridesRead; }

  // What the area above the bottom bar shows: "R" the ride list, "P<n>" page n, "." nothing.
  QString showing() const {
    EXPECT_FALSE(gridShown && pageShown);
    if (gridShown) return QStringLiteral("R");
    if (pageShown) return u'P' + page.mid(14).chopped(4);
    return QStringLiteral(".");
  }
};

QByteArray feedWithRides(std::initializer_list<int> numbers) {
  QByteArray text = "<KorvelInfoBlok>\r\n";
  for (int n : numbers)
    text += "<RitInformatie><Ritnummer>" + QByteArray::number(n) +
            "</Ritnummer><Reiziger>Reiziger</Reiziger></RitInformatie>\r\n";
  return text + "</KorvelInfoBlok>\r\n";
}

class DisplayCycleTest : public ::testing::Test {
 protected:
  TempProgramFolder folder;
  Brello table;
  CycleSettingsStandIn settings;
  FakeViews views;
  DisplayCycle cycle{table, settings, views};

  DisplayCycleTest() { cycle.Locale = QLocale(QStringLiteral("nl_NL")); }

  void writeFeed(std::initializer_list<int> numbers) {
    folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"), feedWithRides(numbers));
  }
  void writePages(std::initializer_list<int> numbers) {
    for (int n : numbers)
      folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL_PUB_%1.RTF").arg(n), "{\\rtf1 page}");
  }
  // Runs n ticks of the cycle timer and returns what each showed, joined by blanks.
  QString ticks(int n) {
    QStringList shown;
    for (int i = 0; i < n; ++i) {
      cycle.Timer1Timer();
      EXPECT_TRUE(cycle.Timer1.isActive()) << "the cycle timer must run after every tick";
      shown << views.showing();
    }
    return shown.join(u' ');
  }
};

TEST_F(DisplayCycleTest, StartsWithBothTimersRunningEveryFiveSeconds) {
  EXPECT_EQ(cycle.CycleStep, -1);
  EXPECT_EQ(cycle.PageNumber, 0);
  EXPECT_FALSE(cycle.EnglishTitles);
  EXPECT_TRUE(cycle.Timer1.isActive());
  EXPECT_EQ(cycle.Timer1.interval(), 5000);
  EXPECT_TRUE(cycle.Inter.isActive());
  EXPECT_EQ(cycle.Inter.interval(), 5000);
}

TEST_F(DisplayCycleTest, SequencesByPagesAndSettings) {
  struct Case {
    const char* name;
    std::initializer_list<int> pages;
    bool enkel, nooit;
    int ticks;
    const char* expected;
  } cases[] = {
      {"defaults", {1, 2}, false, false, 8, "R P1 R P2 R R P1 R"},
      {"gap ends the turn", {1, 2, 4}, false, false, 7, "R P1 R P2 R R P1"},
      {"no pages", {}, false, false, 3, "R R R"},
      {"only pages", {1, 2, 3}, true, false, 6, "P1 P2 P3 R P1 P2"},
      {"only pages, none there", {}, true, false, 3, "R R R"},
      {"never pages", {1, 2}, false, true, 4, "R R R R"},
      {"never wins over only", {1, 2}, true, true, 4, "R R R R"},
  };
  writeFeed({7});
  for (const Case& c : cases) {
    for (int n = 1; n <= 5; ++n)
      folder.remove(QStringLiteral("KorvelTV/XML/TV_KORVEL_PUB_%1.RTF").arg(n));
    writePages(c.pages);
    Brello caseTable;
    FakeViews caseViews;
    DisplayCycle caseCycle(caseTable, settings, caseViews);
    caseCycle.Locale = QLocale(QStringLiteral("nl_NL"));
    settings.enkel = c.enkel;
    settings.nooit = c.nooit;
    QStringList shown;
    for (int i = 0; i < c.ticks; ++i) {
      caseCycle.Timer1Timer();
      shown << caseViews.showing();
    }
    EXPECT_EQ(shown.join(u' '), QString::fromLatin1(c.expected)) << c.name;
  }
}

TEST_F(DisplayCycleTest, EveryRideListFollowsAFreshReadingAndTheIntervalsFollowTheSettings) {
  writeFeed({1, 2});
  writePages({1});
  EXPECT_EQ(ticks(1), "R");
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_EQ(cycle.Timer1.interval(), 60 * 1000);
  EXPECT_EQ(views.pendingEventRuns, 2);

  settings.pageSeconds = 42;
  EXPECT_EQ(ticks(1), "P1");
  EXPECT_EQ(cycle.Timer1.interval(), 42 * 1000);

  writeFeed({5, 6, 7});
  settings.rideMinutes = 10;
  EXPECT_EQ(ticks(1), "R");
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.ride(0).Ritnummer, 5);
  EXPECT_EQ(cycle.Timer1.interval(), 10 * 60 * 1000);
}

// A ride pass over the feed the list on screen was read from does not read it into the list
// again, but draws the list again: a picture the display lost is mended by the next pass.
TEST_F(DisplayCycleTest, TheListIsShownAgainOnlyWhenItsFeedChanged) {
  settings.nooit = true;
  writeFeed({1, 2});
  EXPECT_EQ(ticks(1), "R");
  const int hidings = views.gridHidings;
  EXPECT_EQ(ticks(2), "R R");
  EXPECT_EQ(views.gridShowings, 1) << "the same feed must not show the list again";
  EXPECT_EQ(views.gridRedraws, 2) << "each pass over the same feed draws the list again";
  EXPECT_EQ(views.gridHidings, hidings);
  EXPECT_EQ(views.ridesRead, 3) << "each pass read the feed all the same";
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_TRUE(cycle.Timer1.isActive());

  writeFeed({1, 2, 3});
  EXPECT_EQ(ticks(1), "R");
  EXPECT_EQ(views.gridShowings, 2);
  EXPECT_EQ(table.RecordCount(), 3);

  // A page in between hid the list: the same feed shows it again.
  settings.nooit = false;
  writePages({1});
  EXPECT_EQ(ticks(2), "P1 R");
  EXPECT_EQ(views.gridShowings, 3);

  // A feed that can no longer be read hides the list, however it was before.
  settings.nooit = true;
  folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"),
               "<KorvelInfoBlok><RitInformatie>"
               "<Ritnummer>x</Ritnummer>"
               "</RitInformatie></KorvelInfoBlok>");
  EXPECT_THROW(cycle.Timer1Timer(), KorvelError);
  EXPECT_EQ(views.showing(), ".");
  writeFeed({1, 2, 3});
  EXPECT_EQ(ticks(1), "R") << "the list read before the failure is shown again";
  EXPECT_EQ(views.gridShowings, 4);
}

// While a pass reads the feed and lets events run, the screen keeps what it showed: the list as
// last read or the page before the pass, never an empty area or a half-read list.
TEST_F(DisplayCycleTest, ScreenKeepsWhatItShowedWhileTheFeedIsRead) {
  writeFeed({1, 2});
  writePages({1});
  EXPECT_EQ(ticks(1), "R");
  writeFeed({1, 2, 3});
  EXPECT_EQ(ticks(2), "P1 R");
  EXPECT_EQ(table.RecordCount(), 3);
  writeFeed({4, 5, 6, 7});
  settings.nooit = true;
  views.showingWhileReading.clear();
  EXPECT_EQ(ticks(1), "R");
  EXPECT_EQ(views.showingWhileReading, QStringList(4, QStringLiteral("R")));
  EXPECT_EQ(table.ride(0).Ritnummer, 4);

  // From a page: the page stays until the list replaces it. (The turn of pages ended with page 1,
  // so a pass comes first.)
  settings.nooit = false;
  writeFeed({8});
  views.showingWhileReading.clear();
  EXPECT_EQ(ticks(3), "R P1 R");
  EXPECT_EQ(views.showingWhileReading, (QStringList{QStringLiteral("R"), QStringLiteral("P1")}));
}

TEST_F(DisplayCycleTest, MissingFeedShowsNothingAndKeepsTheTable) {
  EXPECT_EQ(ticks(2), ". .");
  EXPECT_FALSE(table.Active()) << "a table never read stays closed";

  writeFeed({1, 2, 3});
  EXPECT_EQ(ticks(1), "R");
  folder.remove(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  EXPECT_EQ(ticks(1), ".");
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(DisplayCycleTest, ReadingErrorKeepsTheCycleGoingWithTheListHidden) {
  folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"),
               "<KorvelInfoBlok><RitInformatie><Ritnummer>1</Ritnummer></RitInformatie>"
               "<RitInformatie><Ritnummer>2</Ritnummer></RitInformatie>"
               "<RitInformatie><Ritnummer>2a</Ritnummer></RitInformatie></KorvelInfoBlok>");
  writePages({1});
  try {
    cycle.Timer1Timer();
    ADD_FAILURE() << "the reading must fail";
  } catch (const KorvelError& error) {
    EXPECT_EQ(error.source(), QString::fromLatin1(kRidePassFailure))
        << "the report must know which success withdraws it";
    EXPECT_TRUE(error.message().contains("2a")) << error.message().toStdString();
  }
  EXPECT_EQ(views.ridesRead, 0);
  EXPECT_EQ(views.showing(), ".");
  EXPECT_TRUE(cycle.Timer1.isActive());
  EXPECT_EQ(cycle.Timer1.interval(), 60 * 1000);
  EXPECT_EQ(cycle.CycleStep, 0);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.RecNo(), 1) << "the table is moved to its first ride all the same";
  EXPECT_EQ(ticks(1), "P1") << "the tick after a failed reading is a page step";
  writeFeed({1});
  EXPECT_EQ(ticks(1), "R");
  EXPECT_EQ(views.ridesRead, 1) << "a good reading withdraws the failure";
}

// The program is told to end while a long feed is read: the pass stops at the next ride, so the
// end (and the writing of the settings) does not wait for the rest of the feed.
TEST_F(DisplayCycleTest, RidePassStopsBetweenTwoRidesWhenTheProgramEnds) {
  writeFeed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  views.stopAfterRuns = 3;
  EXPECT_EQ(ticks(1), ".");
  EXPECT_EQ(views.pendingEventRuns, 3) << "no ride is read after the stop";
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(views.ridesRead, 0);
}

TEST_F(DisplayCycleTest, PageThatCannotBeLoadedIsPassedByForTheRideList) {
  writeFeed({1});
  writePages({1, 2});
  views.unloadable << QStringLiteral("TV_KORVEL_PUB_1.RTF");
  EXPECT_EQ(ticks(4), "R R P2 R");
  EXPECT_EQ(cycle.Timer1.interval(), 60 * 1000);
}

// Any error while a page loads, not only the program's own: the page is passed by, the error
// reaches the caller (the error report), and the cycle goes on with the rides.
TEST_F(DisplayCycleTest, AnyErrorWhileAPageLoadsKeepsTheCycleGoing) {
  struct Case {
    const char* name;
    std::function<void()> raise;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }},
      {"other error", [] { throw std::runtime_error("kapot"); }},
      {"not even an exception", [] { throw 42; }},
  };
  writeFeed({1});
  writePages({1, 2});
  for (const Case& c : cases) {
    Brello caseTable;
    FakeViews caseViews;
    caseViews.failing[QStringLiteral("TV_KORVEL_PUB_1.RTF")] = c.raise;
    DisplayCycle caseCycle(caseTable, settings, caseViews);
    caseCycle.Locale = QLocale(QStringLiteral("nl_NL"));
    caseCycle.Timer1Timer();
    EXPECT_EQ(caseViews.showing(), "R") << c.name;
    EXPECT_ANY_THROW(caseCycle.Timer1Timer()) << c.name;
    EXPECT_TRUE(caseCycle.Timer1.isActive()) << c.name;
    EXPECT_EQ(caseViews.showing(), ".") << c.name;
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
      caseCycle.Timer1Timer();
      EXPECT_TRUE(caseCycle.Timer1.isActive()) << c.name;
      shown << caseViews.showing();
    }
    EXPECT_EQ(shown.join(u' '), "R P2 R") << c.name;
  }
}

TEST_F(DisplayCycleTest, AnyErrorDuringARidePassKeepsTheCycleGoing) {
  struct FailingViews : FakeViews {
    bool ProcessPendingEvents() override { throw std::bad_alloc(); }
  } failingViews;
  DisplayCycle failingCycle(table, settings, failingViews);
  writeFeed({1, 2});
  EXPECT_THROW(failingCycle.Timer1Timer(), std::bad_alloc);
  EXPECT_TRUE(failingCycle.Timer1.isActive());
  EXPECT_EQ(failingCycle.Timer1.interval(), 60 * 1000);
}

// A FIFO as page (no writer): it exists, so it is a page, one that cannot be loaded and is passed
// by at once.
TEST_F(DisplayCycleTest, FifoPageIsPassedBy) {
  writeFeed({1});
  writePages({2});
  const QString fifo = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL_PUB_1.RTF"));
  ASSERT_TRUE(MakeFifo(fifo));
  // Should the load wait for a writer, this fails instead of hanging the ticks below.
  ASSERT_TRUE(ReturnsPromptly(fifo, [&] {
    QTextDocument document;
    try {
      LoadPageFile(fifo, document);
    } catch (const KorvelError&) {
    }
  }));
  views.loadFiles = true;
  EXPECT_EQ(ticks(4), "R R P2 R");
}

// The heading timer is connected to its handler: let it fire for real.
TEST_F(DisplayCycleTest, HeadingTimerChangesTheHeadings) {
  writeFeed({1});
  settings.internationaal = true;
  ticks(1);  // ride list
  cycle.Inter.start(1);
  const QDeadlineTimer deadline(10000);
  while (views.titles[0] == u"Datum" && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(views.titles[0], "Date");
}

TEST_F(DisplayCycleTest, HeadingsAlternateOnlyWhileTheRideListIsCurrent) {
  writeFeed({1});
  writePages({1});
  settings.internationaal = true;
  cycle.InterTimer();
  EXPECT_EQ(views.titles[0], "Datum") << "nothing changes before the first ride pass";

  ticks(1);  // ride list
  cycle.InterTimer();
  EXPECT_EQ(views.titles.join(u','), "Date,Time,Expected,Passenger,Car,Remarks");
  EXPECT_TRUE(cycle.EnglishTitles);

  ticks(1);  // page 1
  cycle.InterTimer();
  EXPECT_EQ(views.titles[0], "Date") << "no change while a page is shown";

  ticks(1);  // ride list again: goes on from the language shown
  cycle.InterTimer();
  EXPECT_EQ(views.titles.join(u','), "Datum,Tijdstip,Verwacht,Reiziger,Wagen,Opmerking");

  cycle.InterTimer();
  settings.internationaal = false;
  cycle.InterTimer();
  EXPECT_EQ(views.titles[0], "Date") << "switching off leaves the language shown";
}

}  // namespace
