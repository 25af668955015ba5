/*
 * Drives a TTVMonitor window through its members and through Qt events sent to it, and checks
 * pixels, geometry, column layout and timers. The fixtures stop both cycle timers, so that a pass
 * runs when a test calls Timer1Timer and not by itself. Rides reach the list in two ways: appended
 * directly to monitor.Brello, or written as an XML feed into a temporary program folder and read
 * by a pass. MonitorTest judges colours from a rendering of the window, while RidePassScreenTest
 * takes them from the screen, because it is about what a viewer sees during a pass.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "common/KorvelError.h"
#include "feed/RideDisplay.h"
#include "monitor/FormatDateTime.h"
#include "monitor/GridStyle.h"
#include "monitor/TTVMonitor.h"
#include "support/CycleSettingsStandIn.h"
#include "support/EventWait.h"
#include "support/TempProgramFolder.h"

namespace {

// Without a date the time falls on ZeroDate(), so two such times compare by time of day alone. UTC
// keeps daylight saving changes out of the comparison.
QDateTime At(int hour, int minute, int second = 0, QDate date = ZeroDate()) {
  return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

// The number also gives the traveller and the car, so a row can be recognised by its text: 7 gives
// "Reiziger 7" and car "7". An empty optional stands for a time the ride does not have.
Ride MakeRide(int number, std::optional<QDateTime> planned, std::optional<QDateTime> expected) {
  Ride ride;
  ride.Ritnummer = number;
  ride.Reiziger = QStringLiteral("Reiziger %1").arg(number);
  ride.Wagen = QString::number(number);
  ride.Datum = QDate(2024, 5, 1);
  ride.Tijdstip = planned;
  ride.Verwacht = expected;
  ride.Opmerking = QStringLiteral("Opmerking");
  return ride;
}

const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() : monitor(settings) {
    // The cycle is not under test here; its ticks must not interfere.
    monitor.Cycle.Timer1.stop();
    monitor.Cycle.Inter.stop();
    // The checks with fixed numbers, such as pixel column 1919 or a bar at 1080 - 41, rely on this
    // size.
    monitor.setGeometry(0, 0, 1920, 1080);
  }

  // The list is opened before rides are appended. A test that fills it a second time closes it
  // first, as ANewReadingKeepsTheUsersColumns does.
  void Fill(const std::vector<Ride>& rides) {
    monitor.Brello.Open();
    for (const Ride& ride : rides) monitor.Brello.Append(ride);
  }

  // The events are handled between showing and grabbing so that pending layout work is done before
  // the picture is taken. grab() renders the widget itself, so other windows on the screen do not
  // matter.
  QImage Render() {
    monitor.show();
    QCoreApplication::processEvents();
    return monitor.grab().toImage();
  }

  // A point inside the cell at (row, display position), clear of its text, in window coordinates.
  QPoint CellPoint(int row, int position) {
    // The model counts columns by logical index and the tests by place on the screen. The two
    // differ as soon as a column has been moved, so the position is translated first.
    const int logical = monitor.DBGrid1.horizontalHeader()->logicalIndex(position);
    const QRect rect = monitor.DBGrid1.visualRect(monitor.GridColumns.index(row, logical));
    // visualRect answers in viewport coordinates, while the picture covers the whole window. One
    // pixel in from the corner stays clear of the letters.
    return monitor.DBGrid1.viewport()->mapTo(&monitor, rect.topLeft() + QPoint(1, 1));
  }

  QColor CellColor(const QImage& image, int row, int position) {
    return image.pixelColor(CellPoint(row, position));
  }

  // Declared before the monitor, so the settings exist when its constructor receives them and are
  // destroyed after it.
  RidesOnlySettings settings;
  TTVMonitor monitor;
};

// The window's own handling of pending events during a feed reading: an event waiting when the
// reading starts runs after the first ride, before the reading ends, while the list on the screen
// still shows what it showed.
TEST_F(MonitorTest, PendingEventsRunBetweenTheRidesOfAReading) {
  TempProgramFolder folder;
  QByteArray feed = "<KorvelInfoBlok>\r\n";
  for (int n = 1; n <= 3; ++n)
    feed +=
        "<RitInformatie><Ritnummer>" + QByteArray::number(n) + "</Ritnummer></RitInformatie>\r\n";
  folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"), feed + "</KorvelInfoBlok>\r\n");
  // The old list holds one ride, number 7, and the feed holds three. A count of 1 in the event and
  // 3 afterwards tells the old list from the complete new one.
  Fill({MakeRide(7, At(10, 0), At(10, 0))});
  // No list can have this count, so it remains as the sign that the event never ran.
  int ridesWhenRun = -1;
  // Nothing in the test body handles events, so this can only run if the reading does so itself.
  QTimer::singleShot(0, &monitor, [&] { ridesWhenRun = monitor.Brello.RecordCount(); });
  monitor.Timer1Timer();
  // Stopped again after the pass, so that no timed pass can come between it and the checks.
  monitor.Cycle.Timer1.stop();
  EXPECT_EQ(monitor.Brello.RecordCount(), 3);
  EXPECT_EQ(ridesWhenRun, 1) << "the event did not run during the reading, or the list changed";
  // Ride 1 in the first row, and not ride 7, shows that the reading replaced the old list instead
  // of adding to it.
  EXPECT_EQ(*monitor.Brello.ride(0).Ritnummer, 1);
}

TEST_F(MonitorTest, RowsAlternateSilverAndGrayFromTheFirstRide) {
  Fill({MakeRide(1, At(10, 0), At(10, 0)), MakeRide(2, At(10, 0), At(10, 0)),
        MakeRide(3, At(10, 0), At(10, 0))});
  const QImage image = Render();
  // Position 2 is left out because that cell carries the lateness colour instead of the row
  // colour.
  for (int position : {0, 1, 3, 4, 5}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(CellColor(image, 0, position), kSilver);
    EXPECT_EQ(CellColor(image, 1, position), kGray);
    EXPECT_EQ(CellColor(image, 2, position), kSilver);
  }
}

struct LatenessCase {
  const char* name;
  std::optional<QDateTime> planned;
  std::optional<QDateTime> expected;
  QColor colour;
};

TEST_F(MonitorTest, ExpectedTimeCellIsLimeWhenOnTimeAndRedWhenLate) {
  const QDate day(2024, 5, 1);
  // The full moments are compared, not the displayed text: 10:15:00 against 10:15:30 reads the
  // same on the screen and is still late. The date counts too: 23:50 on 1 May against 00:10 on 2
  // May is twenty minutes late, although by time of day alone it would look early. Without an
  // expected time nothing is late, but an expected time on a real date without a planned one is.
  const std::vector<LatenessCase> cases = {
      {"same minute", At(10, 15), At(10, 15), kLime},
      {"five minutes late", At(10, 15), At(10, 20), kRed},
      {"five minutes early", At(10, 15), At(10, 10), kLime},
      {"half a minute late, same display", At(10, 15, 0), At(10, 15, 30), kRed},
      {"no expected time", At(10, 15), std::nullopt, kLime},
      {"neither time", std::nullopt, std::nullopt, kLime},
      {"expected on a date, no planned time", std::nullopt, At(10, 15, 0, day), kRed},
      {"evening, expected after midnight", At(23, 50, 0, day), At(0, 10, 0, day.addDays(1)), kRed},
  };
  std::vector<Ride> rides;
  for (size_t i = 0; i < cases.size(); ++i)
    rides.push_back(MakeRide(static_cast<int>(i) + 1, cases[i].planned, cases[i].expected));
  Fill(rides);
  const QImage image = Render();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int row = static_cast<int>(i);
    EXPECT_EQ(CellColor(image, row, 2), cases[i].colour);
    // The neighbours keep the row colour.
    EXPECT_EQ(CellColor(image, row, 1), row % 2 == 0 ? kSilver : kGray);
    EXPECT_EQ(CellColor(image, row, 3), row % 2 == 0 ? kSilver : kGray);
  }
}

TEST_F(MonitorTest, LatenessTextIsBlackOnTheColouredCell) {
  Fill({MakeRide(1, At(10, 15), At(10, 20))});
  const QImage image = Render();
  const int logical = monitor.DBGrid1.horizontalHeader()->logicalIndex(2);
  const QRect cell = monitor.DBGrid1.visualRect(monitor.GridColumns.index(0, logical));
  const QPoint origin = monitor.DBGrid1.viewport()->mapTo(&monitor, cell.topLeft());
  // Only pixels that are exactly black are counted. Smoothed letter edges blend with the red
  // background and drop out, so the limit of 20 is met by the cores of the letters.
  int black = 0;
  // The last pixel row is skipped, so a dark line along the bottom of the cell would not be taken
  // for text.
  for (int y = 0; y < cell.height() - 1; ++y)
    for (int x = 0; x < cell.width(); ++x)
      if (image.pixelColor(origin + QPoint(x, y)) == kBlack) ++black;
  EXPECT_GT(black, 20);  // the text "10:20"
}

TEST_F(MonitorTest, ColumnMovedToThirdPlaceTakesTheLatenessColour) {
  Fill({MakeRide(1, At(10, 15), At(10, 20)), MakeRide(2, At(10, 15), At(10, 10))});
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  header.moveSection(4, 2);  // "Wagen" to the third place, "Verwacht" to the fourth
  ASSERT_EQ(monitor.GridColumns.Column(header.logicalIndex(2)).FieldName, QStringLiteral("Wagen"));
  const QImage image = Render();
  // The colour belongs to the third place on the screen, not to a field, but it is still derived
  // from the ride's two times. The car cell turns red for 10:20 against 10:15 and lime for 10:10,
  // while the moved "Verwacht" cell falls back to the row colours.
  EXPECT_EQ(CellColor(image, 0, 2), kRed);
  EXPECT_EQ(CellColor(image, 1, 2), kLime);
  EXPECT_EQ(CellColor(image, 0, 3), kSilver);
  EXPECT_EQ(CellColor(image, 1, 3), kGray);
}

TEST_F(MonitorTest, AreaAboveTheBarIsBlackWhenNeitherViewIsShown) {
  Fill({MakeRide(1, At(10, 15), At(10, 20))});
  monitor.HideGrid();
  monitor.HidePage();
  const QImage image = Render();
  // Samples 29 rows of 37 points, 1073 in all, over the area above the bar. The first point that
  // is not black ends the test, with its coordinates in the message.
  for (int y = 0; y < 1080 - 41; y += 37)
    for (int x = 0; x < 1920; x += 53) ASSERT_EQ(image.pixelColor(x, y), kBlack) << x << "," << y;
  EXPECT_EQ(monitor.Panel1.geometry(), QRect(0, 1080 - 41, 1920, 41));
}

TEST_F(MonitorTest, ManyRidesShowFromTheTopWithoutScrollBars) {
  std::vector<Ride> rides;
  for (int i = 1; i <= 100; ++i) rides.push_back(MakeRide(i, At(10, 0), At(10, 0)));
  Fill(rides);
  monitor.ShowGrid();
  const QImage image = Render();
  EXPECT_FALSE(monitor.DBGrid1.verticalScrollBar()->isVisible());
  EXPECT_FALSE(monitor.DBGrid1.horizontalScrollBar()->isVisible());
  // No room is given to a bar: the cells reach the right and bottom edges of the grid.
  EXPECT_EQ(monitor.DBGrid1.viewport()->width(), monitor.DBGrid1.width());
  EXPECT_EQ(monitor.DBGrid1.viewport()->geometry().bottom(), monitor.DBGrid1.height() - 1);
  EXPECT_EQ(monitor.DBGrid1.rowAt(0), 0);
  const QPoint firstRow = CellPoint(0, 0);
  EXPECT_EQ(image.pixelColor(1919, firstRow.y()), kSilver);  // the remark column runs past
  EXPECT_EQ(monitor.DBGrid1.indexAt(QPoint(5, 5)).row(), 0);
}

// sendEvent delivers the event before it returns, so the effect can be checked on the next line. A
// widget that ignores a mouse event passes it on to its parent, so a click on a child can also
// reach the window behind it.
void DoubleClick(QWidget& target, QPoint pos) {
  QMouseEvent event(QEvent::MouseButtonDblClick, pos, target.mapToGlobal(pos), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// ---------------------------------------------------------------------------------------------
// The grid takes no input but the dragging of columns: it never scrolls and never sizes a column
// by itself.

void Wheel(QWidget& target, QPoint angle) {
  const QPoint pos(target.width() / 2, target.height() / 2);
  // The pixel delta is left empty, so any scrolling would have to follow from the angle. One notch
  // of an ordinary wheel is 120, which makes 1200 ten notches.
  QWheelEvent event(pos, target.mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&target, &event);
}

void Key(QWidget& target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(&target, &release);
}

class GridInputTest : public MonitorTest {
 protected:
  // A hundred rides give the grid rows to scroll to, and rendering settles the layout before the
  // first input arrives.
  void SetUp() override {
    std::vector<Ride> rides;
    for (int i = 1; i <= 100; ++i) rides.push_back(MakeRide(i, At(10, 0), At(10, 0)));
    Fill(rides);
    monitor.ShowGrid();
    Render();
  }
  // The list shows from its first ride and its first column, as it did.
  void ExpectFromTheTop() {
    // The bar values alone would miss a heading that shifted by itself, so the header's offset and
    // the cells found at the origin are checked as well.
    TNoScrollDBGrid& grid = monitor.DBGrid1;
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid.horizontalHeader()->offset(), 0);
    EXPECT_EQ(grid.rowAt(0), 0);
    EXPECT_EQ(grid.columnAt(0), grid.horizontalHeader()->logicalIndex(0));
  }
};

TEST_F(GridInputTest, WheelNeverScrolls) {
  // Covers down, sideways, up and diagonal, on the cells as well as on the heading, since each has
  // a viewport of its own that receives wheel events.
  for (const QPoint angle :
       {QPoint(0, -1200), QPoint(-1200, 0), QPoint(0, 1200), QPoint(-600, -600)}) {
    Wheel(*monitor.DBGrid1.viewport(), angle);
    Wheel(*monitor.DBGrid1.horizontalHeader()->viewport(), angle);
  }
  QCoreApplication::processEvents();
  ExpectFromTheTop();
  EXPECT_TRUE(monitor.isVisible());
}

TEST_F(GridInputTest, KeysAndCellsOutOfSightNeverScroll) {
  monitor.DBGrid1.setFocus();
  // The layout has seven columns, so seven steps to the right are enough to take a current cell to
  // the last one, beyond the right edge of the screen.
  for (Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right,
                      Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right})
    Key(monitor.DBGrid1, key);
  // Asks directly for the farthest cell. The view also has to refuse requests from code, not just
  // keys.
  monitor.DBGrid1.scrollTo(monitor.GridColumns.index(99, monitor.GridColumns.columnCount() - 1));
  QCoreApplication::processEvents();
  ExpectFromTheTop();
}

TEST_F(GridInputTest, DoubleClickOnAHeadingDividerKeepsTheWidth) {
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  const GridLayout before = monitor.CurrentLayout();
  for (int position = 0; position < 4; ++position) {
    const int logical = header.logicalIndex(position);
    // The last pixel of a section lies in the zone where the divider can be gripped, and where a
    // double click would normally fit the column to its content. For the first column, 111 wide at
    // position 0, that is pixel 110.
    const int divider = header.sectionViewportPosition(logical) + header.sectionSize(logical) - 1;
    DoubleClick(*header.viewport(), QPoint(divider, header.height() / 2));
  }
  DoubleClick(*header.viewport(), QPoint(40, header.height() / 2));  // on a heading itself
  QCoreApplication::processEvents();
  EXPECT_EQ(monitor.CurrentLayout(), before);
  EXPECT_TRUE(monitor.isVisible());
}

TEST_F(MonitorTest, BarShowsClockAndLabel) {
  EXPECT_EQ(monitor.DateLabel1.geometry().topLeft(), QPoint(8, 0));
  EXPECT_EQ(monitor.DateLabel1.DateTimeFormat(), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
  EXPECT_EQ(monitor.Label1.text(), QStringLiteral("Korvel Brello "));
  // QRect::right() is the last pixel inside the rectangle, so a label that ends flush with the bar
  // has its width minus one.
  EXPECT_EQ(monitor.Label1.geometry().right(), monitor.Panel1.width() - 1);
  EXPECT_EQ(monitor.Label1.height(), 41);
  EXPECT_EQ(monitor.Label1.palette().color(QPalette::WindowText), kSilver);
  EXPECT_EQ(monitor.DateLabel1.palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(monitor.Sluiten1.text(), QStringLiteral("Sluiten"));
  EXPECT_TRUE(monitor.windowFlags().testFlag(Qt::FramelessWindowHint));
  const QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  EXPECT_TRUE(header.sectionsMovable());
  EXPECT_TRUE(header.isFirstSectionMovable());
  EXPECT_EQ(header.sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_FALSE(monitor.DBGrid1.verticalHeader()->isVisible());
  EXPECT_EQ(monitor.DBGrid1.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(monitor.DBGrid1.focusPolicy() & Qt::TabFocus);
  // The window is not shown in this test, so isVisible() would be false for both views.
  // isVisibleTo tells whether a view would appear together with the window.
  EXPECT_FALSE(monitor.BrelloPub.isVisibleTo(&monitor));
  EXPECT_TRUE(monitor.DBGrid1.isVisibleTo(&monitor));
}

TEST_F(MonitorTest, SluitenHidesAModelessWindowAndTheCycleGoesOn) {
  int granted = 0;
  QObject::connect(&monitor, &TTVMonitor::closeGranted, [&] { ++granted; });
  // The fixture stopped this timer. It is started again here to show that closing the window
  // leaves the cycle running.
  monitor.Cycle.Timer1.start();
  monitor.show();
  monitor.Sluiten1Click();
  EXPECT_FALSE(monitor.isVisible());
  EXPECT_EQ(granted, 1);
  EXPECT_TRUE(monitor.Cycle.Timer1.isActive());
}

TEST_F(MonitorTest, SluitenEndsTheModalShowing) {
  int granted = 0;
  QObject::connect(&monitor, &TTVMonitor::closeGranted, [&] { ++granted; });
  // Queued before exec(), which blocks until the window is closed. The call then runs inside the
  // modal loop.
  QTimer::singleShot(0, &monitor, [this] { monitor.Sluiten1Click(); });
  // A deadline keeps a failing close from hanging the test.
  QTimer::singleShot(10000, &monitor, [this] { monitor.done(99); });
  const int result = monitor.exec();
  EXPECT_NE(result, 99);
  EXPECT_FALSE(monitor.isVisible());
  EXPECT_EQ(granted, 1);
}

TEST_F(MonitorTest, DoubleClickOnTheGridDoesNotClose) {
  Fill({MakeRide(1, At(10, 15), At(10, 20))});
  Render();
  const int logical = monitor.DBGrid1.horizontalHeader()->logicalIndex(3);
  DoubleClick(*monitor.DBGrid1.viewport(),
              monitor.DBGrid1.visualRect(monitor.GridColumns.index(0, logical)).center());
  EXPECT_TRUE(monitor.isVisible());
  DoubleClick(*monitor.DBGrid1.viewport(), QPoint(20, 900));  // below the last ride
  EXPECT_TRUE(monitor.isVisible());
  // Clock and label lie on the bar, and a double click on the bar itself does close the window, so
  // both have to be exempt from that.
  DoubleClick(monitor.DateLabel1, QPoint(5, 5));
  EXPECT_TRUE(monitor.isVisible());
  DoubleClick(monitor.Label1, QPoint(5, 5));
  EXPECT_TRUE(monitor.isVisible());
}

TEST_F(MonitorTest, DoubleClickOnTheBarCloses) {
  Render();
  // Halfway along, the bar is clear of the clock at its left end and the label at its right end.
  DoubleClick(monitor.Panel1, QPoint(monitor.Panel1.width() / 2, 20));
  EXPECT_FALSE(monitor.isVisible());
}

TEST_F(MonitorTest, DoubleClickOnTheBareWindowCloses) {
  // The grid has to go first, because it covers this point and a double click on it does not close
  // the window.
  monitor.HideGrid();
  Render();
  DoubleClick(monitor, QPoint(500, 500));
  EXPECT_FALSE(monitor.isVisible());
}

TEST_F(MonitorTest, RightClickOnTheGridOffersSluiten) {
  Fill({MakeRide(1, At(10, 15), At(10, 20))});
  Render();
  QWidget& viewport = *monitor.DBGrid1.viewport();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 20),
                          viewport.mapToGlobal(QPoint(50, 20)));
  // The menu has to open without blocking. If it ran a loop of its own, sendEvent would not return
  // until the menu was closed and the checks below could not see it open.
  QApplication::sendEvent(&viewport, &event);
  ASSERT_TRUE(monitor.PopupMenu1.isVisible());
  ASSERT_EQ(monitor.PopupMenu1.actions(), QList<QAction*>({&monitor.Sluiten1}));
  monitor.Sluiten1.trigger();
  // Triggering the action from code does not close the menu as a click on the item would, so it is
  // hidden by hand.
  monitor.PopupMenu1.hide();
  EXPECT_FALSE(monitor.isVisible());
}

TEST_F(MonitorTest, ClockRunsInTheLocalesFormatWhileShown) {
  Render();
  // Escaped because a separator such as "." would otherwise match any character in the pattern.
  const QString date = QRegularExpression::escape(DateSeparatorOf(QLocale::system()));
  const QString time = QRegularExpression::escape(TimeSeparatorOf(QLocale::system()));
  // With "-" and ":" as separators this accepts "17-12-2026 10:00:00". Only the shape is checked,
  // since the clock shows the real time here.
  const QRegularExpression pattern(
      QStringLiteral("^\\d\\d%1\\d\\d%1\\d{4} \\d\\d%2\\d\\d%2\\d\\d$").arg(date, time));
  EXPECT_TRUE(pattern.match(monitor.DateLabel1.text()).hasMatch())
      << monitor.DateLabel1.text().toStdString();
  EXPECT_TRUE(monitor.DateLabel1.TimerActive());
  monitor.hide();
  EXPECT_FALSE(monitor.DateLabel1.TimerActive());  // nothing to wake for while hidden
}

TEST_F(MonitorTest, FirstShowingIsAnnouncedOnce) {
  int shown = 0;
  QObject::connect(&monitor, &TTVMonitor::shownFirstTime, [&] { ++shown; });
  monitor.show();
  monitor.hide();
  monitor.show();
  EXPECT_EQ(shown, 1);
}

// A layout lists its columns in display order, so the result reads like the heading from left to
// right.
QStringList Captions(const GridLayout& layout) {
  QStringList captions;
  for (const TColumn& column : layout.Columns) captions << column.Title.Caption;
  return captions;
}

QStringList Fields(const GridLayout& layout) {
  QStringList fields;
  for (const TColumn& column : layout.Columns) fields << column.FieldName;
  return fields;
}

TEST_F(MonitorTest, FirstStartLayoutHasTheFormsColumns) {
  const GridLayout layout = monitor.CurrentLayout();
  EXPECT_EQ(Fields(layout), QStringList({"Datum", "Tijdstip", "Verwacht", "Reiziger", "Wagen",
                                         "Opmerking", "Ritnummer"}));
  // The last column is the only one whose heading differs from its field: "Rit" for "Ritnummer".
  EXPECT_EQ(Captions(layout), QStringList({"Datum", "Tijdstip", "Verwacht", "Reiziger", "Wagen",
                                           "Opmerking", "Rit"}));
  ASSERT_EQ(layout.Columns.size(), 7u);
  // Only the first five widths are fixed numbers. The other two depend on the measurements of the
  // font in use, so they are checked against limits.
  const int widths[] = {111, 125, 153, 355, 139};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(layout.Columns[static_cast<size_t>(i)].Width, widths[i]);
  // 254 characters of a 29-pixel font run far past the screen's right edge.
  EXPECT_GT(layout.Columns[5].Width, 1920);
  // Every ride number fits its column.
  EXPECT_GE(layout.Columns[6].Width,
            QFontMetrics(ToQFont(DefaultCellFont())).horizontalAdvance("-2147483648"));
  EXPECT_EQ(layout, TTVMonitor::FirstStartLayout());
}

TEST_F(MonitorTest, HeadingsChangeByDisplayPosition) {
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  header.moveSection(0, 3);  // "Datum" to the fourth place
  // Titles go by place on the screen. After the move the first place holds "Tijdstip" and the
  // fourth "Datum", so each heading lands on the matching field. By logical index they would have
  // ended up on "Datum" and "Reiziger".
  monitor.SetColumnTitle(0, QStringLiteral("Time"));
  monitor.SetColumnTitle(3, QStringLiteral("Date"));
  const GridLayout layout = monitor.CurrentLayout();
  EXPECT_EQ(Fields(layout), QStringList({"Tijdstip", "Verwacht", "Reiziger", "Datum", "Wagen",
                                         "Opmerking", "Ritnummer"}));
  EXPECT_EQ(Captions(layout),
            QStringList({"Time", "Verwacht", "Reiziger", "Date", "Wagen", "Opmerking", "Rit"}));
  // The model is asked by logical index, so the place is translated before the heading is read
  // back.
  EXPECT_EQ(monitor.GridColumns.headerData(header.logicalIndex(3), Qt::Horizontal).toString(),
            QStringLiteral("Date"));
}

TEST_F(MonitorTest, LayoutRoundTripsThroughAnotherWindow) {
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  header.moveSection(5, 1);  // "Opmerking" second
  // resizeSection takes a logical index. Place 1 now holds "Opmerking", so that column becomes 400
  // wide, and "Datum", still at place 0, becomes 90.
  header.resizeSection(header.logicalIndex(1), 400);
  header.resizeSection(header.logicalIndex(0), 90);
  monitor.SetColumnTitle(2, QStringLiteral("Time"));
  const GridLayout saved = monitor.CurrentLayout();
  EXPECT_EQ(Fields(saved), QStringList({"Datum", "Opmerking", "Tijdstip", "Verwacht", "Reiziger",
                                        "Wagen", "Ritnummer"}));
  EXPECT_EQ(saved.Columns[0].Width, 90);
  EXPECT_EQ(saved.Columns[1].Width, 400);
  EXPECT_EQ(saved.Columns[2].Title.Caption, QStringLiteral("Time"));

  // The other window gets settings of its own, so the layout passed to ApplyLayout is the only
  // thing carried over.
  RidesOnlySettings otherSettings;
  TTVMonitor other(otherSettings);
  other.ApplyLayout(saved);
  EXPECT_EQ(other.CurrentLayout(), saved);
  // Applying replaces a moved arrangement entirely.
  monitor.ApplyLayout(TTVMonitor::FirstStartLayout());
  EXPECT_EQ(monitor.CurrentLayout(), TTVMonitor::FirstStartLayout());
}

TEST_F(MonitorTest, ColumnsOfAnAppliedLayoutShowTheirFields) {
  GridLayout layout = TTVMonitor::FirstStartLayout();
  // Leaves three columns with one case each: a different field, a field that no ride has, and a
  // hidden column.
  layout.Columns.resize(3);
  layout.Columns[0].FieldName = QStringLiteral("Reiziger");
  layout.Columns[1].FieldName = QStringLiteral("GeenVeld");
  layout.Columns[2].Visible = false;
  monitor.ApplyLayout(layout);
  Fill({MakeRide(7, At(10, 15), At(10, 20))});
  EXPECT_EQ(monitor.GridColumns.index(0, 0).data().toString(), QStringLiteral("Reiziger 7"));
  // An unknown field gives an empty cell and no error, so a layout that names one can still be
  // applied.
  EXPECT_EQ(monitor.GridColumns.index(0, 1).data().toString(), QString());
  EXPECT_TRUE(monitor.DBGrid1.horizontalHeader()->isSectionHidden(2));
  // A hidden column reports -1 instead of its real width, so hiding one and reading the layout
  // back loses that width.
  EXPECT_EQ(monitor.CurrentLayout().Columns[2].Width, -1);
}

TEST_F(MonitorTest, ANewReadingKeepsTheUsersColumns) {
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  header.moveSection(3, 0);
  header.resizeSection(header.logicalIndex(0), 200);
  const GridLayout before = monitor.CurrentLayout();
  Fill({MakeRide(1, At(10, 15), At(10, 20))});
  // Closing and filling again resets the rows, which must not touch the order and widths of the
  // columns. Two rows afterwards, and not three, show that the earlier ride is gone.
  monitor.Brello.Close();
  Fill({MakeRide(2, At(10, 15), At(10, 20)), MakeRide(3, At(10, 15), At(10, 20))});
  EXPECT_EQ(monitor.CurrentLayout(), before);
  EXPECT_EQ(monitor.GridColumns.rowCount(), 2);
}

TEST_F(MonitorTest, PageFillsTheAreaAboveTheBar) {
  // Page and grid occupy the same area, so the grid is put away before the page is shown.
  monitor.HideGrid();
  monitor.ShowPage(QStringLiteral(KORVEL_TEST_DATA "/monitor/page.rtf"));
  EXPECT_TRUE(monitor.BrelloPub.isVisibleTo(&monitor));
  EXPECT_EQ(monitor.BrelloPub.geometry(), QRect(0, 0, 1920, 1080 - 41));
  EXPECT_TRUE(monitor.BrelloPub.toPlainText().contains(QStringLiteral("Welkom")));
  monitor.HidePage();
  EXPECT_FALSE(monitor.BrelloPub.isVisibleTo(&monitor));
}

TEST_F(MonitorTest, UnreadablePageRaisesForTheCycle) {
  EXPECT_THROW(monitor.ShowPage(QStringLiteral(KORVEL_TEST_DATA "/monitor/missing.rtf")),
               KorvelError);
}

// ---------------------------------------------------------------------------------------------
// The heading timer shares the clock's wake-ups while the clock runs.

struct SharedWakeCase {
  const char* name;
  int headingDueMs;  // when the heading timer falls due, from the clock's tick
  bool switchesNow;
};

// GoogleTest finds this function by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const SharedWakeCase& c, std::ostream* os) { *os << c.name; }

class SharedWakeTest : public ::testing::TestWithParam<SharedWakeCase> {};

TEST_P(SharedWakeTest, HeadingTickDueBeforeTheNextSecondRunsWithTheClock) {
  const SharedWakeCase& c = GetParam();
  RidesOnlySettings settings;
  // Set before the window is built, so that the window has the setting from its constructor on.
  settings.internationaal = true;
  TTVMonitor monitor(settings);
  monitor.Cycle.Timer1.stop();
  monitor.Cycle.CycleStep = 0;  // the list is current
  // The clock ticks at the turn of a second, so its next tick is a second away.
  monitor.DateLabel1.SetClock([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)); });
  // No event loop runs in this test, so the heading timer cannot fire by itself and a changed
  // heading can only come from the Tick() below. With the next tick 1000 ms away, a timer due in
  // 500 ms is handled now, while one due in 1500 ms is left to wait.
  monitor.Cycle.Inter.start(c.headingDueMs);
  monitor.DateLabel1.Tick();
  const int first = monitor.DBGrid1.horizontalHeader()->logicalIndex(0);
  EXPECT_EQ(monitor.GridColumns.Column(first).Title.Caption,
            c.switchesNow ? QStringLiteral("Date") : QStringLiteral("Datum"));
  EXPECT_EQ(monitor.Cycle.EnglishTitles, c.switchesNow);
  // Holds in both outcomes: a heading timer handled early has to be running again, and one left
  // alone is still waiting.
  EXPECT_TRUE(monitor.Cycle.Inter.isActive());
}

INSTANTIATE_TEST_SUITE_P(Clock, SharedWakeTest,
                         ::testing::Values(SharedWakeCase{"DueAtOnce", 0, true},
                                           SharedWakeCase{"DueHalfASecondBeforeTheNextTick", 500,
                                                          true},
                                           SharedWakeCase{"DueBetweenTheNextTwoTicks", 1500, false},
                                           SharedWakeCase{"DueInFourSeconds", 4000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A ride pass hides the views and reads the feed while handling events: what reaches the screen
// meanwhile.

QByteArray ReadFixture(const char* relative) {
  // A fixture that cannot be opened gives an empty array, so a missing file shows up as a failed
  // check in the test that uses it and not as an error here.
  QFile file(QString::fromUtf8(KORVEL_TEST_DATA "/") + QString::fromUtf8(relative));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The monitor with a look at the screen between two rides of a reading.
class ProbedMonitor : public TTVMonitor {
 public:
  using TTVMonitor::TTVMonitor;
  // The inherited handling runs first, so the probe sees the screen after any repaint that was
  // waiting. Its answer is returned unchanged, which keeps the probe from influencing whether the
  // reading goes on. The first pass, in the fixture's constructor, runs while no probe is set,
  // hence the check.
  bool ProcessPendingEvents() override {
    const bool goOn = TTVMonitor::ProcessPendingEvents();
    if (Probe) Probe();
    return goOn;
  }
  std::function<void()> Probe;
};

class RidePassScreenTest : public ::testing::Test {
 protected:
  RidePassScreenTest() : monitor(settings) {
    monitor.Cycle.Timer1.stop();
    monitor.Cycle.Inter.stop();
    monitor.setGeometry(0, 0, 1920, 1080);
    // The feed has to be in place before the first pass below, which reads it.
    folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"), ReadFixture("e2e/TV_KORVEL.XML"));
    monitor.show();
    monitor.Timer1Timer();  // the first pass shows the list
    QCoreApplication::processEvents();
  }
  // The dispatch system writes the feed anew: other bytes, the same rides. (A feed unchanged since
  // the list was shown leaves the list alone.)
  void RewriteFeed() {
    // The extra line break comes after the end of the document, so the bytes differ while the
    // rides stay the same.
    folder.write(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"),
                 ReadFixture("e2e/TV_KORVEL.XML") + "\r\n");
  }
  // The colour the screen shows inside the first ride's first cell.
  QColor OnScreen() {
    const QModelIndex cell =
        monitor.GridColumns.index(0, monitor.DBGrid1.horizontalHeader()->logicalIndex(0));
    const QPoint point = monitor.DBGrid1.viewport()->mapTo(
        &monitor, monitor.DBGrid1.visualRect(cell).topLeft() + QPoint(1, 1));
    // Takes what is on the screen at this moment. Grabbing the widget would render it afresh and
    // so hide a frame that was black or never painted.
    return monitor.screen()->grabWindow(monitor.winId()).toImage().pixelColor(point);
  }

  // Declared first, so the folder is there before the monitor is built and is removed only after
  // the monitor is gone.
  TempProgramFolder folder;
  RidesOnlySettings settings;
  ProbedMonitor monitor;
};

TEST_F(RidePassScreenTest, NoBlackFrameWhileTheListIsReadAgain) {
  // Fixes the starting point: the list must really be on the screen, or the colours collected
  // during the pass would say nothing.
  ASSERT_EQ(OnScreen(), kSilver);
  std::vector<QColor> during;
  monitor.Probe = [&] {
    // The events handled here include any repaint the pass asked for so far.
    during.push_back(OnScreen());
  };
  RewriteFeed();
  monitor.Timer1Timer();
  // Without this check the loop below would pass on an empty vector if the probe had never been
  // called.
  ASSERT_FALSE(during.empty());
  for (const QColor& colour : during) EXPECT_EQ(colour, kSilver);
  // The probe refers to a local vector and the monitor outlives it, so the probe is taken out
  // before the test ends.
  monitor.Probe = nullptr;
  QCoreApplication::processEvents();
  EXPECT_TRUE(monitor.DBGrid1.isVisibleTo(&monitor));
  EXPECT_EQ(OnScreen(), kSilver);
}

// The display may have lost a picture (a compositing window manager under load): a pass over the
// feed the list was read from draws the whole list again.
TEST_F(RidePassScreenTest, PassOverTheSameFeedDrawsTheListAgain) {
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      // Returning false lets the event go on to the viewport, so painting is counted and not
      // suppressed.
      return false;
    }
  } count;
  // Whatever the first pass left to draw is drawn before the count starts.
  WaitFor([] { return false; }, 100);
  monitor.DBGrid1.viewport()->installEventFilter(&count);
  // The feed is deliberately not rewritten here, so this pass meets the same bytes as the first
  // one.
  monitor.Timer1Timer();
  // A requested repaint is carried out later by the event loop, so the count is awaited instead of
  // read directly after the pass.
  EXPECT_TRUE(WaitFor([&] { return count.paints >= 1; }, 3000));
  EXPECT_EQ(OnScreen(), kSilver);
}

TEST_F(RidePassScreenTest, WithoutAFeedTheAreaTurnsBlack) {
  ASSERT_EQ(OnScreen(), kSilver);
  folder.remove(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  monitor.Timer1Timer();
  EXPECT_FALSE(monitor.DBGrid1.isVisibleTo(&monitor));
  // The grid is hidden as soon as the pass returns, but the black area reaches the screen with a
  // later paint, so the colour is awaited.
  EXPECT_TRUE(WaitFor([&] { return OnScreen() == kBlack; }, 3000));
}

TEST_F(RidePassScreenTest, ClockIsDrawnDuringAPass) {
  // A fixed clock keeps the picture still. Between the reference picture and the pass only the
  // probe changes the time, from 23:59:58 to 23:59:59, so any difference comes from its tick.
  monitor.DateLabel1.SetClock([] { return QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58)); });
  monitor.DateLabel1.Tick();
  QCoreApplication::processEvents();
  // The label's geometry is relative to the bar, so the bar's position is added to find the clock
  // in a picture of the whole window.
  const QRect clock = monitor.DateLabel1.geometry().translated(monitor.Panel1.pos());
  const QImage shown = monitor.screen()->grabWindow(monitor.winId()).toImage().copy(clock);
  bool changedDuringPass = false;
  monitor.Probe = [&] {
    monitor.DateLabel1.SetClock([] { return QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59)); });
    monitor.DateLabel1.Tick();
    // Gives the label the chance to repaint before the screen is compared, still in the middle of
    // the reading.
    QCoreApplication::processEvents();
    if (monitor.screen()->grabWindow(monitor.winId()).toImage().copy(clock) != shown)
      changedDuringPass = true;
  };
  // An unchanged feed would leave the list alone, so new bytes are needed to have the rides read
  // again with the probe called in between.
  RewriteFeed();
  monitor.Timer1Timer();
  EXPECT_TRUE(changedDuringPass);
}

}  // namespace
