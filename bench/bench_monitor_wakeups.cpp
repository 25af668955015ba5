// How often the program wakes with the monitor shown and the ride list current: the display may
// run for months, so the clock and the cycle must let the processor sleep between changes.
//
// Usage: bench_monitor_wakeups [seconds]   (default 60)
// Reports voluntary context switches per second (each one a sleep of the process's threads
// ending in a wake-up) and the event loop's own wake-ups per second.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ProcessUsage_unix.h"
#include "feed/RideDisplay.h"
#include "monitor/TTVMonitor.h"

namespace {
class BenchSettings : public CycleSettings {
 public:
  bool EnkelReklame() const override { return false; }
  bool NooitReklame() const override { return true; }
  bool Internationaal() const override { return true; }  // headings change every 5 s too
  int BrelloUpdatePosition() const override { return 1; }
  int BrelloPubUpdatePosition() const override { return 15; }
};

long VoluntarySwitches() { return UsageOf().voluntarySwitches; }

long InvoluntarySwitches() { return UsageOf().involuntarySwitches; }

void RunFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

  BenchSettings settings;
  TTVMonitor monitor(settings);
  monitor.Brello.Open();
  for (int i = 0; i < 12; ++i) {
    Ride ride;
    ride.Ritnummer = 1000 + i;
    ride.Reiziger = QStringLiteral("Reiziger %1").arg(i);
    ride.Wagen = QString::number(i + 1);
    ride.Datum = QDate::currentDate();
    ride.Tijdstip = QDateTime(ZeroDate(), QTime(9, i * 4), Qt::UTC);
    ride.Verwacht = QDateTime(ZeroDate(), QTime(9, i * 4 + i % 3), Qt::UTC);
    monitor.Brello.Append(ride);
  }
  // The state right after a ride pass: the list is current until the ride interval ends.
  monitor.Cycle.CycleStep = 0;
  monitor.Cycle.Timer1.stop();
  monitor.Cycle.Timer1.setInterval(settings.BrelloUpdatePosition() * 60 * 1000);
  monitor.Cycle.Timer1.start();
  monitor.ShowGrid();
  monitor.show();
  RunFor(1000);  // let the first drawing settle

  long wakeUps = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                   [&] { ++wakeUps; });
  const QString clockBefore = monitor.DateLabel1.text();
  const long voluntaryBefore = VoluntarySwitches();
  const long involuntaryBefore = InvoluntarySwitches();
  QElapsedTimer elapsed;
  elapsed.start();
  RunFor(seconds * 1000);
  const double period = static_cast<double>(elapsed.elapsed()) / 1000.0;
  const long voluntary = VoluntarySwitches() - voluntaryBefore;
  const long involuntary = InvoluntarySwitches() - involuntaryBefore;
  const bool clockAdvanced = monitor.DateLabel1.text() != clockBefore;

  std::printf("period                          %.1f s\n", period);
  std::printf("voluntary context switches      %ld (%.2f per second)\n", voluntary,
              static_cast<double>(voluntary) / period);
  std::printf("involuntary context switches    %ld (%.2f per second)\n", involuntary,
              static_cast<double>(involuntary) / period);
  std::printf("event loop wake-ups             %ld (%.2f per second)\n", wakeUps,
              static_cast<double>(wakeUps) / period);
  std::printf("clock advanced                  %s\n", clockAdvanced ? "yes" : "no");
  std::printf("target                          at most 5 wake-ups per second: %s\n",
              static_cast<double>(voluntary) / period <= 5.0 ? "met" : "NOT met");
  return 0;
}
