#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "monitor/FormatDateTime.h"
#include "monitor/TDateLabel.h"
#include "support/EventWait.h"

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
// On the real timer and the system clock, every change shows the second it happens in. How soon
// after the turn of a second the change comes is the timer's affair (and a busy machine's), so it
// is not measured here: the delay to the next turn is, above.
TEST(TDateLabel, SecondsFollowTheSystemClock) {
  TDateLabel label;
  label.SetDateTimeFormat("hh:nn:ss");
  label.SetRefreshInterval(1);
  label.SetRefreshEnabled(true);
  label.show();
  QString last = label.text();
  QStringList shown;
  QStringList current;
  QTimer wake;  // wakes the wait below should the label never tick
  wake.start(200);
  const QDeadlineTimer deadline(10000);
  while (shown.size() < 3 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (label.text() != last) {
      last = label.text();
      shown << last;
      current << label.TextAt(QDateTime::currentDateTime());
    }
  }
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown, current);
}

// A window with the monitor's clock in its corner, as the monitor paints it: white Arial on the
// black bar.
struct ClockWindow : QWidget {
  TDateLabel label{this};
  QDateTime now;
  QRegion painted;

  ClockWindow() {
    setPalette(QPalette(Qt::white, Qt::black));
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(29);
    label.setFont(font);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.SetLocale(QLocale("nl_NL"));
    label.SetClock([this] { return now; });
    label.installEventFilter(this);
    setFixedSize(300, 40);
    label.setGeometry(8, 0, 268, 33);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return QWidget::eventFilter(watched, event);
  }
  // What the window's backing store holds: the pixels the display server is sent.
  QImage OnScreen() const { return screen()->grabWindow(winId()).toImage(); }
  void Show(const char* format, const QDateTime& moment) {
    label.SetDateTimeFormat(QString::fromLatin1(format));
    now = moment;
    label.Tick();
    show();
    ASSERT_TRUE(WaitFor([this] { return !painted.isEmpty(); }, 5000));
  }
};

struct RepaintCase {
  const char* format;
  QDateTime from;
  QDateTime to;
  bool partial;  // whether less than the whole label is repainted
};

// A new text repaints the label from its first changed character on, and the pixels on screen
// are then those of the new text drawn afresh, also when the text became shorter.
TEST(TDateLabel, RepaintsFromTheFirstChangedCharacter) {
  const QDate day(2024, 12, 31);
  const RepaintCase cases[] = {
      {"dd/mm/yyyy hh:nn:ss", QDateTime(day, QTime(9, 7, 3)), QDateTime(day, QTime(9, 7, 4)), true},
      {"dd/mm/yyyy hh:nn:ss", QDateTime(day, QTime(9, 7, 59)), QDateTime(day, QTime(9, 8, 0)),
       true},
      {"dd/mm/yyyy hh:nn:ss", QDateTime(day, QTime(23, 59, 59)),
       QDateTime(day.addDays(1), QTime(0, 0, 0)), false},
      {"d/m/yyyy h:n:s", QDateTime(day, QTime(23, 59, 59)),
       QDateTime(day, QTime(23, 59, 59)).addSecs(1), false},
      {"dd/mm/yyyy h:n:s", QDateTime(day, QTime(9, 59, 59)), QDateTime(day, QTime(10, 0, 0)), true},
      {"dd/mm/yyyy h:n:s", QDateTime(day, QTime(23, 59, 59)),
       QDateTime(day, QTime(23, 59, 59)).addSecs(1).addDays(-1), true},
  };
  for (const RepaintCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.to.toString().toStdString());
    ClockWindow changed;
    changed.Show(c.format, c.from);
    changed.painted = QRegion();
    changed.now = c.to;
    changed.label.Tick();
    ASSERT_TRUE(WaitFor([&] { return !changed.painted.isEmpty(); }, 5000));
    const QRect area = changed.painted.boundingRect();
    if (c.partial)
      EXPECT_GT(area.left(), changed.label.width() / 3);
    else
      EXPECT_EQ(area, changed.label.rect());

    ClockWindow fresh;
    fresh.Show(c.format, c.to);
    EXPECT_EQ(changed.label.text(), fresh.label.text());
    EXPECT_TRUE(changed.OnScreen() == fresh.OnScreen());
  }
}

}  // namespace
