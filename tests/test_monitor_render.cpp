#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>

#include "feed/RideDisplay.h"
#include "monitor/TTVMonitor.h"
#include "support/CycleSettingsStandIn.h"

// Renders the monitor as the wall shows it: a ride list with on-time and late cars and a long
// remark, and an advertisement page. With KORVEL_MONITOR_SHOTS set the pictures are saved there
// for a look by eye (scripts/render-monitor).
namespace {

struct Sample {
  const char* reiziger;
  const char* wagen;
  int planned;  // minutes after 08:00
  int delay;    // minutes
  const char* opmerking;
};

std::vector<Ride> TwelveRides() {
  const Sample samples[] = {
      {"Jansen", "12", 0, 0, "Rolstoel meenemen"},
      {"De Vries", "7", 10, 5, ""},
      {"Bakker", "23", 15, -3, "Bellen bij aankomst"},
      {"Van den Berg", "4", 20, 0, ""},
      {"Peeters", "18", 30, 12,
       "Luchthaven Zaventem, vertrekhal 2, vlucht SN2903 naar Lissabon; twee grote koffers en een "
       "kinderzitje; klant wacht binnen aan de balie van de informatie"},
      {"Janssens", "9", 35, 0, ""},
      {"Maes", "31", 45, 1, "Via station"},
      {"Willems", "2", 50, -5, ""},
      {"Claes", "15", 60, 0, "Retour om 14:00"},
      {"Goossens", "27", 75, 20, ""},
      {"Wouters", "11", 80, 0, "Contant"},
      {"Dubois", "6", 90, 2, ""},
  };
  std::vector<Ride> rides;
  int number = 48211;
  for (const Sample& s : samples) {
    Ride ride;
    ride.Ritnummer = number++;
    ride.Reiziger = QString::fromUtf8(s.reiziger);
    ride.Wagen = QString::fromUtf8(s.wagen);
    ride.Datum = QDate(2024, 5, 17);
    const QDateTime planned(ZeroDate(), QTime(8, 0).addSecs(s.planned * 60), Qt::UTC);
    ride.Tijdstip = planned;
    ride.Verwacht = planned.addSecs(s.delay * 60);
    ride.Opmerking = QString::fromUtf8(s.opmerking);
    rides.push_back(ride);
  }
  return rides;
}

class MonitorRender : public ::testing::Test {
 protected:
  MonitorRender() : monitor(settings) {
    monitor.Cycle.Timer1.stop();
    monitor.Cycle.Inter.stop();
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Brello.Open();
    for (const Ride& ride : TwelveRides()) monitor.Brello.Append(ride);
    monitor.show();
  }

  QImage Shot(const char* name) {
    QCoreApplication::processEvents();
    const QImage image = monitor.grab().toImage();
    const QString folder = qEnvironmentVariable("KORVEL_MONITOR_SHOTS");
    if (!folder.isEmpty()) {
      QDir().mkpath(folder);
      image.save(folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(name)));
    }
    return image;
  }

  // Headings in Dutch and English by turns.
  CycleSettingsStandIn settings = [] {
    CycleSettingsStandIn bilingual;
    bilingual.internationaal = true;
    return bilingual;
  }();
  TTVMonitor monitor;
};

TEST_F(MonitorRender, RideList) {
  const QImage image = Shot("rides");
  EXPECT_EQ(image.size(), QSize(1920, 1080));
  // The heading row sits on the button face, the bar on black.
  const QColor face = QGuiApplication::palette().color(QPalette::Button);
  EXPECT_EQ(image.pixelColor(60, 3), face);
  EXPECT_EQ(image.pixelColor(960, 1078), QColor(Qt::black));
}

TEST_F(MonitorRender, RideListInEnglish) {
  monitor.Cycle.CycleStep = 0;
  monitor.InterTimer();
  EXPECT_EQ(monitor.CurrentLayout().Columns[0].Title.Caption, QStringLiteral("Date"));
  Shot("rides-english");
}

TEST_F(MonitorRender, RemarkNarrowedShowsTheRideNumber) {
  QHeaderView& header = *monitor.DBGrid1.horizontalHeader();
  header.resizeSection(header.logicalIndex(5), 800);
  const QImage image = Shot("rides-narrowed");
  // The ride-number column now ends inside the screen; black grid beyond it.
  const int end = header.sectionViewportPosition(header.logicalIndex(6)) +
                  header.sectionSize(header.logicalIndex(6));
  ASSERT_LT(end, 1900);
  EXPECT_EQ(image.pixelColor(end + 10, 60), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(end - 3, 60), QColor(192, 192, 192));
}

TEST_F(MonitorRender, Page) {
  monitor.HideGrid();
  monitor.ShowPage(QStringLiteral(KORVEL_TEST_DATA "/monitor/page.rtf"));
  const QImage image = Shot("page");
  int lit = 0;
  for (int y = 0; y < 1039; y += 4)
    for (int x = 0; x < 1920; x += 4)
      if (image.pixelColor(x, y) != QColor(Qt::black)) ++lit;
  EXPECT_GT(lit, 100);  // the page's coloured text stands on black
}

}  // namespace
