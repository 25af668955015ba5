#pragma once

// The display cycle driven by hand: views that record what the screen would show, a program
// folder with a feed and pages, and the cycle's timer ticked by the test.
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <QTextDocument>
#include <functional>
#include <initializer_list>
#include <map>

#include "common/KorvelError.h"
#include "feed/Brello.h"
#include "monitor/core/DisplayCycle.h"
#include "pages/RtfReader.h"
#include "support/CycleSettingsStandIn.h"
#include "support/TempProgramFolder.h"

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

inline QByteArray feedWithRides(std::initializer_list<int> numbers) {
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
