#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "monitor/FormatDateTime.h"
#include "monitor/TDateLabel.h"

namespace {

const QDateTime kMoment(QDate(2024, 3, 5), QTime(9, 7, 3, 250));

struct FormatCase {
  const char* locale;
  const char* format;
  const char* expected;
};

TEST(FormatDateTime, LettersAndLocaleSeparators) {
  const FormatCase cases[] = {
      {"nl_NL", "dd/mm/yyyy hh:nn:ss", "05-03-2024 09:07:03"},
      {"nl_BE", "dd/mm/yyyy hh:nn:ss", "05/03/2024 09:07:03"},
      {"nl_NL", "d/m/yyyy", "5-3-2024"},
      {"nl_NL", "d/m/yy h:n:s", "5-3-24 9:7:3"},
      {"nl_NL", "hh:mm", "09:07"},  // minutes right after an hour
      {"nl_NL", "DD/MM/YYYY", "05-03-2024"},
      {"nl_NL", "'d/m' dd", "d/m 05"},
      {"nl_NL", "hh.nn", "09.07"},
      {"en_US", "dd/mm/yyyy", "05/03/2024"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.format);
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), kMoment, QLocale(c.locale)),
              QString::fromLatin1(c.expected));
  }
}

TEST(FormatDateTime, HoursRunFromZeroToTwentyThree) {
  const QDateTime evening(QDate(2024, 12, 31), QTime(23, 59, 59));
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", evening, QLocale("nl_NL")),
            QStringLiteral("31-12-2024 23:59:59"));
  const QDateTime midnight(QDate(2025, 1, 1), QTime(0, 0, 0));
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", midnight, QLocale("nl_NL")),
            QStringLiteral("01-01-2025 00:00:00"));
}

TEST(TDateLabel, StartsWithTheDateInTheShortFormat) {
  TDateLabel label;
  EXPECT_EQ(label.text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  EXPECT_EQ(label.DateTimeFormat(), QStringLiteral("d/m/yyyy"));
  EXPECT_EQ(label.RefreshInterval(), 0);
  EXPECT_FALSE(label.RefreshEnabled());
}

TEST(TDateLabel, TickShowsTheClockInTheFormat) {
  TDateLabel label;
  QDateTime now = kMoment;
  label.SetClock([&] { return now; });
  label.SetLocale(QLocale("nl_BE"));
  label.SetDateTimeFormat("dd/mm/yyyy hh:nn:ss");
  label.Tick();
  EXPECT_EQ(label.text(), QStringLiteral("05/03/2024 09:07:03"));
  now = now.addMSecs(750);
  label.Tick();
  EXPECT_EQ(label.text(), QStringLiteral("05/03/2024 09:07:04"));
}

TEST(TDateLabel, NextTickComesWhenTheShownSecondChanges) {
  TDateLabel label;
  label.SetRefreshInterval(1);
  const QDateTime second(QDate(2024, 3, 5), QTime(9, 7, 3));
  EXPECT_EQ(label.DelayAfter(second), 1000);
  EXPECT_EQ(label.DelayAfter(second.addMSecs(250)), 750);
  EXPECT_EQ(label.DelayAfter(second.addMSecs(999)), 1);
  // A longer interval is kept as asked.
  label.SetRefreshInterval(5000);
  EXPECT_EQ(label.DelayAfter(second.addMSecs(250)), 5000);
}

TEST(TDateLabel, TimerRunsOnlyWhenEnabledWithAnIntervalAndShown) {
  TDateLabel label;
  QDateTime now = kMoment;
  label.SetClock([&] { return now; });
  label.show();
  EXPECT_FALSE(label.TimerActive());
  label.SetRefreshEnabled(true);
  EXPECT_FALSE(label.TimerActive());  // interval 0
  label.SetRefreshInterval(1);
  label.SetRefreshEnabled(true);
  EXPECT_TRUE(label.TimerActive());
  label.Tick();
  EXPECT_TRUE(label.TimerActive());
  label.hide();
  EXPECT_FALSE(label.TimerActive());
  label.show();
  EXPECT_TRUE(label.TimerActive());
  label.SetRefreshEnabled(false);
  EXPECT_FALSE(label.TimerActive());
}

// The seconds turn over with the system clock's: each new text appears within a few
// milliseconds after the clock's second boundary.
TEST(TDateLabel, SecondsFollowTheSystemClock) {
  TDateLabel label;
  label.SetDateTimeFormat("hh:nn:ss");
  label.SetRefreshInterval(1);
  label.SetRefreshEnabled(true);
  label.show();
  QString last = label.text();
  std::vector<int> lags;
  QTimer deadline;  // wakes the wait below should the label never tick
  deadline.start(200);
  QElapsedTimer elapsed;
  elapsed.start();
  while (lags.size() < 3 && elapsed.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (label.text() != last) {
      last = label.text();
      lags.push_back(QTime::currentTime().msec());
    }
  }
  ASSERT_GE(lags.size(), 3u);
  for (int lag : lags) EXPECT_LT(lag, 50);
}

}  // namespace
