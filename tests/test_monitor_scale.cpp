// On a 4K television the monitor shows what it shows on a full-HD set, at twice the size: its
// fonts, rows, headings, bar and pages follow the screen's height where the desktop sets no scale
// of its own, while the layout file keeps the widths of a full-HD set.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <memory>
#include <vector>

#include "feed/RideDisplay.h"
#include "monitor/MonitorScale.h"
#include "monitor/TTVMonitor.h"
#include "shell/TVMonitorStorage.h"
#include "support/CycleSettingsStandIn.h"
#include "support/EventWait.h"
#include "support/StorageTestFiles.h"
#include "support/TempProgramFolder.h"

namespace {

// Two screens side by side, a full-HD set and a 4K one, and no scale from the environment: set
// before the shared main makes the application object.
[[maybe_unused]] const bool kTwoScreens = [] {
  qputenv("QT_QPA_PLATFORM",
          "offscreen:configfile=" KORVEL_TEST_DATA "/monitor/screens-hd-4k.json");
  qunsetenv("QT_SCALE_FACTOR");
#ifdef Q_OS_WIN
  // On Windows that platform reads its fonts from a folder of font files, the system's.
  if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
    qputenv("QT_QPA_FONTDIR", qgetenv("WINDIR") + "\\Fonts");
#endif
  return true;
}();

TEST(MonitorScale, FactorFollowsTheScreenWhereTheDesktopSetsNoScale) {
  struct Case {
    int height;
    double devicePixelRatio;
    bool desktopScaleSet;
    double factor;
  };
  for (const Case& c : {
           Case{1080, 1, false, 1}, Case{768, 1, false, 1},
           Case{1440, 1, false, 1},  // a 1440-line set shows more rows
           Case{1620, 1, false, 1},  // 1.5 times full HD is not more than that
           Case{1800, 1, false, 1800.0 / 1080}, Case{2160, 1, false, 2},  // 4K
           Case{4320, 1, false, 4},                                       // 8K
           Case{2160, 2, false, 1},     // the desktop scales by 200 %: Qt does it
           Case{2160, 1.25, false, 1},  // a fractional desktop scale, too
           Case{2160, 1, true, 1},      // QT_SCALE_FACTOR given, also 1 to keep the pixels
       }) {
    SCOPED_TRACE(::testing::Message() << c.height << " lines, ratio " << c.devicePixelRatio
                                      << (c.desktopScaleSet ? ", QT_SCALE_FACTOR" : ""));
    EXPECT_DOUBLE_EQ(MonitorScale::FactorFor(c.height, c.devicePixelRatio, c.desktopScaleSet),
                     c.factor);
  }
}

TEST(MonitorScale, WidthsComeBackAsTheyWent) {
  for (const double factor : {1.0, 1800.0 / 1080, 2.0, 4.0}) {
    SCOPED_TRACE(factor);
    const MonitorScale scale(factor);
    for (int width = 0; width <= 2000; ++width)
      ASSERT_EQ(scale.FullHdPixels(scale.Pixels(width)), width);
  }
  const MonitorScale twice(2.0);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(29);
  EXPECT_EQ(twice.Font(font).pixelSize(), 58);
  EXPECT_EQ(twice.Pixels(41), 82);
}

QScreen* ScreenOfHeight(int height) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().height() == height) return screen;
  return nullptr;
}

std::vector<Ride> SomeRides() {
  std::vector<Ride> rides;
  for (int n = 0; n < 12; ++n) {
    Ride ride;
    ride.Ritnummer = 48211 + n;
    ride.Reiziger = QStringLiteral("Reiziger %1").arg(n);
    ride.Wagen = QString::number(n + 3);
    ride.Datum = QDate(2024, 5, 17);
    const QDateTime planned(ZeroDate(), QTime(8, 0).addSecs(n * 600), Qt::UTC);
    ride.Tijdstip = planned;
    ride.Verwacht = planned.addSecs((n % 3) * 300);
    ride.Opmerking = n % 2 ? QStringLiteral("Bellen bij aankomst") : QString();
    rides.push_back(ride);
  }
  return rides;
}

// Share of the pixels of an area that differ clearly between two pictures of the same size,
// leaving out one part (the running clock, whose second may turn between the two pictures).
double DifferingShare(const QImage& a, const QImage& b, const QRect& area, const QRect& leftOut) {
  int differing = 0;
  int counted = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (leftOut.contains(x, y)) continue;
      ++counted;
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                    std::abs(p.blue() - q.blue())}) > 64)
        ++differing;
    }
  }
  return counted ? double(differing) / counted : 1.0;
}

class TwoSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fullHd_ = ScreenOfHeight(1080);
    fourK_ = ScreenOfHeight(2160);
    ASSERT_TRUE(fullHd_ && fourK_) << "the offscreen platform did not make the two screens";
  }

  // A monitor made on the primary (full-HD) screen and shown full screen on the given one.
  std::unique_ptr<TTVMonitor> MonitorOn(QScreen* screen) {
    auto monitor = std::make_unique<TTVMonitor>(settings_);
    monitor->Cycle.Timer1.stop();
    monitor->Cycle.Inter.stop();
    monitor->Brello.Open();
    for (const Ride& ride : SomeRides()) monitor->Brello.Append(ride);
    monitor->setScreen(screen);
    monitor->setGeometry(screen->geometry());
    return monitor;
  }

  static QImage Picture(TTVMonitor& monitor) {
    monitor.show();
    QCoreApplication::processEvents();
    return monitor.grab().toImage();
  }

  RidesOnlySettings settings_;
  QScreen* fullHd_ = nullptr;
  QScreen* fourK_ = nullptr;
};

TEST_F(TwoSetsTest, SizesOnA4KSetAreExactlyTwiceThoseOnFullHd) {
  const std::unique_ptr<TTVMonitor> hd = MonitorOn(fullHd_);
  const std::unique_ptr<TTVMonitor> uhd = MonitorOn(fourK_);
  hd->show();
  uhd->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(hd->Scale().Factor(), 1.0);
  ASSERT_EQ(uhd->Scale().Factor(), 2.0);
  ASSERT_EQ(uhd->size(), QSize(3840, 2160));

  EXPECT_EQ(uhd->font().pixelSize(), 2 * hd->font().pixelSize());
  EXPECT_EQ(uhd->DateLabel1.font().pixelSize(), 2 * hd->DateLabel1.font().pixelSize());
  EXPECT_EQ(uhd->Label1.font().pixelSize(), 2 * hd->Label1.font().pixelSize());
  EXPECT_EQ(uhd->Panel1.geometry(), QRect(0, 2 * hd->Panel1.y(), 3840, 2 * hd->Panel1.height()));
  EXPECT_EQ(uhd->DBGrid1.geometry(), QRect(0, 0, 3840, 2 * hd->DBGrid1.height()));
  const QRect clock = hd->DateLabel1.geometry();
  EXPECT_EQ(uhd->DateLabel1.geometry().topLeft(), 2 * clock.topLeft());
  EXPECT_EQ(uhd->DateLabel1.height(), 2 * clock.height());
  EXPECT_NEAR(uhd->DateLabel1.width(), 2 * clock.width(), 2);
  EXPECT_EQ(uhd->DBGrid1.horizontalHeader()->height(),
            2 * hd->DBGrid1.horizontalHeader()->height());
  for (int row : {0, 1, 5}) {
    SCOPED_TRACE(row);
    const QRect rect = hd->DBGrid1.visualRect(hd->GridColumns.index(row, 0));
    EXPECT_EQ(uhd->DBGrid1.visualRect(uhd->GridColumns.index(row, 0)),
              QRect(2 * rect.topLeft(), 2 * rect.size()));
  }
  const QHeaderView& hdColumns = *hd->DBGrid1.horizontalHeader();
  const QHeaderView& uhdColumns = *uhd->DBGrid1.horizontalHeader();
  ASSERT_EQ(uhdColumns.count(), hdColumns.count());
  for (int column = 0; column < hdColumns.count(); ++column)
    EXPECT_EQ(uhdColumns.sectionSize(column), 2 * hdColumns.sectionSize(column)) << column;
  // The widths the layout holds are those of full HD on either set.
  const GridLayout hdLayout = hd->CurrentLayout();
  const GridLayout uhdLayout = uhd->CurrentLayout();
  ASSERT_EQ(uhdLayout.Columns.size(), hdLayout.Columns.size());
  for (size_t i = 0; i < hdLayout.Columns.size(); ++i)
    EXPECT_EQ(uhdLayout.Columns[i].Width, hdLayout.Columns[i].Width) << i;
}

// Text drawn at twice the pixel size is not exactly twice the glyphs of the smaller size (hinting
// and rounding), so the pictures are compared with a small share of differing pixels allowed: the
// share that glyph edges make, about 1.5 % where text is densest. A font, size or place that does
// not scale moves whole glyphs or areas: 5 to 10 % of the band it is in and more.
constexpr double kGlyphEdgeShare = 0.035;

TEST_F(TwoSetsTest, RideListOnA4KSetIsTheFullHdPictureAtTwiceTheSize) {
  const std::unique_ptr<TTVMonitor> hd = MonitorOn(fullHd_);
  const std::unique_ptr<TTVMonitor> uhd = MonitorOn(fourK_);
  const QImage small = Picture(*hd);
  const QImage large = Picture(*uhd);
  ASSERT_EQ(large.size(), 2 * small.size());
  const QImage reduced =
      large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QRect clock = hd->DateLabel1.geometry().translated(hd->Panel1.pos());
  // Band by band, so that text that does not scale in one of them stands out.
  const int headings = hd->DBGrid1.horizontalHeader()->height();
  const int rides = hd->DBGrid1.verticalHeader()->defaultSectionSize() * hd->Brello.RecordCount();
  struct Band {
    const char* name;
    QRect area;
  };
  for (const Band& band : {Band{"headings", QRect(0, 0, 1920, headings)},
                           Band{"rides", QRect(0, headings, 1920, rides)},
                           Band{"below the rides, with the bar",
                                QRect(0, headings + rides, 1920, 1080 - headings - rides)}})
    EXPECT_LT(DifferingShare(small, reduced, band.area, clock), kGlyphEdgeShare) << band.name;
}

TEST_F(TwoSetsTest, PageOnA4KSetIsTheFullHdPictureAtTwiceTheSize) {
  const std::unique_ptr<TTVMonitor> hd = MonitorOn(fullHd_);
  const std::unique_ptr<TTVMonitor> uhd = MonitorOn(fourK_);
  for (TTVMonitor* monitor : {hd.get(), uhd.get()}) {
    monitor->show();
    monitor->HideGrid();
    monitor->ShowPage(QStringLiteral(KORVEL_TEST_DATA "/monitor/page.rtf"));
  }
  ASSERT_EQ(uhd->BrelloPub.Scale(), 2.0);
  const QImage small = Picture(*hd);
  const QImage large = Picture(*uhd);
  const QImage reduced =
      large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QRect clock = hd->DateLabel1.geometry().translated(hd->Panel1.pos());
  EXPECT_LT(DifferingShare(small, reduced, small.rect(), clock), kGlyphEdgeShare);
}

// The size the page's first picture was decoded at.
QSize DecodedPictureSize(const QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QUrl name(format.toImageFormat().name());
      return document.resource(QTextDocument::ImageResource, name).value<QImage>().size();
    }
  }
  return {};
}

// A photograph of 400 x 300 pixels shown at 120 x 90 (at full HD) is decoded at the size it takes
// on the screen: twice that on a 4K set, so it is as sharp there.
TEST_F(TwoSetsTest, PagePicturesAreDecodedAtTheSizeTheyTakeOnTheScreen) {
  QImage photo(400, 300, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  photo.save(&png, "PNG");
  const QTemporaryDir folder;
  const QString page = folder.filePath(QStringLiteral("foto.rtf"));
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\\rtf1\\ansi {\\pict\\pngblip\\picw400\\pich300\\picwgoal1800\\pichgoal1350 " +
             png.data().toHex() + "}}");
  file.close();

  for (QScreen* screen : {fullHd_, fourK_}) {
    SCOPED_TRACE(screen->name().toStdString());
    const std::unique_ptr<TTVMonitor> monitor = MonitorOn(screen);
    monitor->show();
    monitor->HideGrid();
    monitor->ShowPage(page);
    ASSERT_TRUE(WaitFor([&] { return !monitor->BrelloPub.PicturesPending(); }, 20000));
    EXPECT_EQ(DecodedPictureSize(*monitor->BrelloPub.document()),
              QSize(monitor->Scale().Pixels(120), monitor->Scale().Pixels(90)));
  }
}

// The widths of a layout file as they stand in it.
std::vector<int> Widths(const QByteArray& file) {
  std::vector<int> widths;
  static const QRegularExpression width(QStringLiteral("<Width>(-?\\d+)</Width>"));
  for (const QRegularExpressionMatch& match : width.globalMatch(QString::fromLatin1(file)))
    widths.push_back(match.captured(1).toInt());
  return widths;
}

// A layout file read, shown on the set and written again at the end of the program: the same
// file after a 4K run as after a full-HD run, with the widths it was read with.
TEST_F(TwoSetsTest, LayoutFileHoldsTheSameWidthsAfterA4KRun) {
  QByteArray stored = golden("KorvelTVTitels_first_start.xml");
  stored.replace("<Width>355</Width>", "<Width>357</Width>");  // odd widths come back as well
  stored.replace("<Width>111</Width>", "<Width>93</Width>");
  const std::vector<int> storedWidths = Widths(stored);
  ASSERT_EQ(storedWidths.size(), 7u);

  std::vector<QByteArray> written;
  for (QScreen* screen : {fullHd_, fourK_}) {
    SCOPED_TRACE(screen->name().toStdString());
    TempProgramFolder folder;
    folder.write(QStringLiteral("KorvelTVTitels.xml"), stored);
    std::unique_ptr<TTVMonitor> monitor = MonitorOn(screen);
    auto storage = std::make_unique<TVMonitorStorage>(*monitor);
    monitor->show();
    QCoreApplication::processEvents();
    const QHeaderView& header = *monitor->DBGrid1.horizontalHeader();
    EXPECT_EQ(header.sectionSize(header.logicalIndex(0)), monitor->Scale().Pixels(storedWidths[0]));
    monitor->close();
    storage->WindowDestroyed();
    monitor.reset();
    storage.reset();  // writes the layout file
    written.push_back(readAll(folder.path(QStringLiteral("KorvelTVTitels.xml"))));
    EXPECT_EQ(Widths(written.back()), storedWidths);
  }
  EXPECT_EQ(written[1], written[0]);
}

}  // namespace
