// How long a large page (a LibreOffice file with pictures, ~720 KB) takes to load.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include "pages/RtfReader.h"

namespace {
const QString kLarge = QStringLiteral(KORVEL_TEST_DATA "/rtf/libreoffice-ad_basic.rtf");

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void BM_ReadRtfLibreOffice(benchmark::State& state) {
  const QByteArray bytes = readAll(kLarge);
  if (bytes.isEmpty()) state.SkipWithError("sample missing");
  for (auto _ : state) {
    QTextDocument document;
    ReadRtf(bytes, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadRtfLibreOffice)->Unit(benchmark::kMillisecond);

void BM_LoadPageFileLibreOffice(benchmark::State& state) {
  for (auto _ : state) {
    QTextDocument document;
    LoadPageFile(kLarge, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
}
BENCHMARK(BM_LoadPageFileLibreOffice)->Unit(benchmark::kMillisecond);

// The hostile files must each load well within a second.
void BM_LoadHostile(benchmark::State& state, const char* name) {
  const QString path = QStringLiteral(KORVEL_TEST_DATA "/rtf/hostile/") + QLatin1String(name);
  for (auto _ : state) {
    QTextDocument document;
    LoadPageFile(path, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
}
BENCHMARK_CAPTURE(BM_LoadHostile, deep_nesting, "deep_nesting.rtf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadHostile, bad_tokens, "bad_tokens.rtf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadHostile, bin_overrun, "bin_overrun.rtf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadHostile, unbalanced_open, "unbalanced_open.rtf")
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  // A QTextDocument with fonts and images needs a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
