// Reading generated feeds of growing size into the ride table, beside QXmlStreamReader merely
// tokenising the same bytes as a yardstick of what a pass over the text costs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>

#include "feed/Brello.h"
#include "feed/FeedReader.h"

namespace {

// Times how a feed file becomes rows in a table, and sets a bare tokenising pass over identical
// bytes beside it. The feed text is built in memory, written to a temporary file once per ride
// count, and shared by both benchmarks, so their byte rates compare directly. Generation depends
// on the ride count alone, which keeps runs repeatable.
QByteArray GeneratedFeed(int rides) {
  QByteArray text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KorvelTV>\r\n<KorvelInfoBlok>\r\n";
  for (int i = 0; i < rides; ++i) {
    // Ride 75 gets hour 1 and minute 15, so 01:15 with 01:22 expected; the times start over after
    // 1440 rides, while ride numbers stay unique.
    const int minute = i % 60;
    const int hour = (i / 60) % 24;
    text += "<RitInformatie>\r\n";
    text += "<Ritnummer>" + QByteArray::number(100000 + i) + "</Ritnummer>\r\n";
    text += "<Reiziger>Reiziger nummer " + QByteArray::number(i) + "</Reiziger>\r\n";
    text += "<Wagen>" + QByteArray::number(i % 40) + "</Wagen>\r\n";
    text += "<Datum>05-03-2024</Datum>\r\n";
    text += "<Tijdstip>05-03-2024 " + QByteArray::number(hour).rightJustified(2, '0') + ':' +
            QByteArray::number(minute).rightJustified(2, '0') + "</Tijdstip>\r\n";
    text += "<Verwacht>" + QByteArray::number(hour).rightJustified(2, '0') + ':' +
            QByteArray::number((minute + 7) % 60).rightJustified(2, '0') + "</Verwacht>\r\n";
    text += "<Opmerking>Ophalen bij de hoofdingang, rolstoel mee</Opmerking>\r\n";
    text += "</RitInformatie>\r\n";
  }
  text += "</KorvelInfoBlok>\r\n</KorvelTV>\r\n";
  return text;
}

QTemporaryDir& Folder() {
  // Created on first use and removed with its files when the static is destroyed at exit.
  static QTemporaryDir dir;
  return dir;
}

// One file per size, written once for the whole run.
const QString& FeedFile(int rides) {
  static std::map<int, QString> files;
  auto it = files.find(rides);
  if (it == files.end()) {
    const QString path = Folder().path() + QStringLiteral("/feed_%1.xml").arg(rides);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the benchmark feed");
    file.write(GeneratedFeed(rides));
    it = files.emplace(rides, path).first;
  }
  // A reference into the map stays valid when later sizes are inserted, so callers may hold it.
  return it->second;
}

void BM_ReadFeedIntoTable(benchmark::State& state) {
  const int rides = static_cast<int>(state.range(0));
  const QString& path = FeedFile(rides);
  const QLocale locale(QStringLiteral("nl_NL"));
  // One table serves every iteration, so the count below also fails if a reading adds to the
  // previous rows instead of replacing them.
  Brello table;
  for (auto _ : state) {
    ReadFeedIntoTable(path, table, locale);
    if (table.RecordCount() != rides) state.SkipWithError("wrong ride count");
  }
  state.SetComplexityN(rides);
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ReadFeedIntoTable)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_XmlStreamTokenise(benchmark::State& state) {
  const int rides = static_cast<int>(state.range(0));
  QFile file(FeedFile(rides));
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the benchmark feed");
  // Loaded before the timed loop, so file access is not part of this figure.
  const QByteArray bytes = file.readAll();
  for (auto _ : state) {
    QXmlStreamReader reader(bytes);
    qint64 tokens = 0;
    // atEnd() also turns true on a parse error, hence the hasError() check after the loop.
    while (!reader.atEnd()) {
      reader.readNext();
      ++tokens;
    }
    if (reader.hasError()) state.SkipWithError("not well-formed");
    benchmark::DoNotOptimize(tokens);
  }
  state.SetComplexityN(rides);
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_XmlStreamTokenise)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own flags out of argv; anything left over ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
