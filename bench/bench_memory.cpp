// Resident memory of the whole program over many ride passes: the display runs for months and
// reads its feed anew at every pass, so nothing may pile up from one pass to the next.
//
// Usage: bench_memory [passes]   (default 2000; figures after the start, half-way and the end)
// Builds the windows as the program does, in a temporary program folder with a 200-ride feed,
// turns the advertisement pages off so that every tick of the cycle timer is a ride pass, shows
// the monitor and calls the tick handler directly, letting the windows paint after each pass.
#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/ProgramFolder.h"
#include "monitor/TTVMonitor.h"
#include "shell/HoofdschermCycleSettings.h"
#include "shell/THoofdscherm.h"
#include "shell/TVMonitorStorage.h"
#include "ui/MessageDialog.h"

namespace {
constexpr int kRides = 200;

// A feed as the dispatch system writes it, dates and times in the Dutch short formats.
QByteArray FeedWithRides(int count) {
  QByteArray feed = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<KorvelTV>\r\n";
  feed += "<KorvelInfoBlok>\r\n";
  for (int i = 0; i < count; ++i) {
    const int minutes = 8 * 60 + i * 3;
    const int late = i % 3 == 0 ? 7 : 0;
    const auto time = [](int m) {
      return QStringLiteral("%1:%2")
          .arg(m / 60 % 24, 2, 10, QChar(u'0'))
          .arg(m % 60, 2, 10, QChar(u'0'));
    };
    feed += QStringLiteral(
                "<RitInformatie>\r\n<Ritnummer>%1</Ritnummer>\r\n<Reiziger>Reiziger nummer "
                "%1</Reiziger>\r\n<Wagen>%2</Wagen>\r\n<Datum>05-03-2024</Datum>\r\n"
                "<Tijdstip>05-03-2024 %3</Tijdstip>\r\n<Verwacht>05-03-2024 %4</Verwacht>\r\n"
                "<Opmerking>Opmerking bij rit %1, met wat tekst erbij</Opmerking>\r\n"
                "</RitInformatie>\r\n")
                .arg(10000 + i)
                .arg(i % 40 + 1)
                .arg(time(minutes), time(minutes + late))
                .toLatin1();
  }
  feed += "</KorvelInfoBlok>\r\n</KorvelTV>\r\n";
  return feed;
}

long StatusKilobytes(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
  return -1;
}

void Report(const char* moment, int passes, qint64 elapsedMs) {
  // Heap in use: the allocator's own count of live blocks, small ones and mapped ones, which
  // shows a leak long before the resident size does.
  const struct mallinfo2 heap = mallinfo2();
  std::printf("%-13s passes %5d  VmRSS %7ld kB  VmHWM %7ld kB  heap in use %7zu kB  (%lld ms)\n",
              moment, passes, StatusKilobytes("VmRSS"), StatusKilobytes("VmHWM"),
              (heap.uordblks + heap.hblkhd) / 1024, static_cast<long long>(elapsedMs));
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir folder;
  if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("KorvelTV/XML"))) {
    std::fprintf(stderr, "cannot make a program folder\n");
    return 1;
  }
  // A wall-sized offscreen screen, so the monitor paints as many pixels as it does on the wall.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    const QString screen = folder.path() + QStringLiteral("/screen.json");
    QFile config(screen);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens": [{"name": "wall", "x": 0, "y": 0, "width": 1920,)"
                     R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
      return 1;
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
  }
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const int passes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 2000;

  SetProgramFolderForTesting(folder.path());
  {
    QFile feed(folder.path() + QStringLiteral("/KorvelTV/XML/TV_KORVEL.XML"));
    if (!feed.open(QIODevice::WriteOnly) || feed.write(FeedWithRides(kRides)) < 0) return 1;
  }

  // The offscreen platform has no notification area, and the program says so in a box; answer
  // every box at once so that nothing waits for a hand.
  int boxes = 0;
  ScopedMessageDlgHook answer([&boxes](const MessageDlgRequest& request) {
    ++boxes;
    std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
    return TModalResult::mrOk;
  });

  // As the program starts: main window first, then the monitor with its layout storage.
  HoofdschermCycleSettings cycleSettings;
  Hoofdscherm = new THoofdscherm;
  TVMonitor = new TTVMonitor(cycleSettings);
  auto monitorStorage = std::make_unique<TVMonitorStorage>(*TVMonitor);
  TVMonitor->Cycle.Locale = QLocale(QLocale::Dutch, QLocale::Netherlands);
  Hoofdscherm->NooitReklame->setChecked(true);
  Hoofdscherm->show();
  Hoofdscherm->hide();
  TVMonitor->show();  // as after the automatic start
  app.processEvents();
  Report("windows built", 0, 0);
  std::printf("monitor %dx%d, %s\n", TVMonitor->width(), TVMonitor->height(),
              TVMonitor->isVisible() ? "shown" : "hidden");

  const auto ridePass = [&] {
    TVMonitor->Timer1Timer();
    app.processEvents();  // paints the grid
  };
  ridePass();
  if (TVMonitor->Brello.RecordCount() != kRides) {
    std::fprintf(stderr, "the feed gave %d rides, not %d\n", TVMonitor->Brello.RecordCount(),
                 kRides);
    return 1;
  }
  // A few passes more so that caches (fonts, glyphs, the paint buffers) are warm at the start.
  for (int i = 0; i < 9; ++i) ridePass();
  QElapsedTimer clock;
  clock.start();
  Report("after start", 0, 0);  // the first ten passes are part of the start
  for (int pass = 1; pass <= passes; ++pass) {
    ridePass();
    if (pass == passes / 2 || pass == passes)
      Report(pass == passes ? "after all" : "half-way", pass, clock.elapsed());
  }
  std::printf("%.2f ms a ride pass of %d rides, painting included\n",
              static_cast<double>(clock.elapsed()) / passes, kRides);

  if (boxes > 1) std::printf("%d message boxes answered (see above)\n", boxes);

  monitorStorage->WindowDestroyed();
  delete TVMonitor;
  TVMonitor = nullptr;
  monitorStorage.reset();
  delete Hoofdscherm;
  Hoofdscherm = nullptr;
  SetProgramFolderForTesting(QString());
  return 0;
}
