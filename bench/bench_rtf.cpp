// How long a large page (a LibreOffice file with pictures, ~720 KB) takes to load.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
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
// Text of about the given size: paragraphs, with a small bordered table after every tenth when
// tables is set. Building the page must cost in proportion to its size, tables or not.
QByteArray generatedPage(qsizetype bytes, bool tables) {
  QByteArray page = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n";
  const QByteArray paragraph =
      "Ritten naar Schiphol en Zaventem vertrekken elk uur vanaf het station.\\par\n";
  const QByteArray table =
      "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx3000\\clbrdrt\\brdrs"
      "\\clbrdrb\\brdrs\\cellx6000\\pard\\intbl Wagen\\cell Tijd\\cell\\row\n"
      "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl 12\\cell 14:05\\cell\\row\n"
      "\\pard\n";
  for (int n = 1; page.size() < bytes; ++n) {
    page += paragraph;
    if (tables && n % 10 == 0) page += table;
  }
  return page + "}";
}

// Arguments: size in KB, 1 with tables.
void BM_ReadRtfGenerated(benchmark::State& state) {
  const QByteArray bytes = generatedPage(state.range(0) << 10, state.range(1) != 0);
  for (auto _ : state) {
    QTextDocument document;
    ReadRtf(bytes, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadRtfGenerated)
    ->ArgsProduct({{256, 1024, 3072}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A long Word 97 manual: a style sheet of many styles, a table of contents of page-reference
// fields, headings, numbered paragraphs and a small table in every chapter; about the given size.
QByteArray generatedManual(qsizetype bytes) {
  QByteArray page =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
      "{\\f1\\fswiss Arial;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}";
  for (int style = 1; style < 300; ++style)
    page += "{\\s" + QByteArray::number(style) + "\\sb120\\sa60\\f" +
            QByteArray::number(style % 2) + "\\fs" + QByteArray::number(18 + style % 12) +
            " Stijl " + QByteArray::number(style) + ";}";
  page += "}\n";
  for (int entry = 1; entry <= 200; ++entry)
    page += "\\pard\\s9\\tqr\\tldot\\tx9000 Hoofdstuk " + QByteArray::number(entry) +
            "\\tab{\\field{\\*\\fldinst PAGEREF _Toc" + QByteArray::number(entry) +
            " \\\\h}{\\fldrslt " + QByteArray::number(entry * 3) + "}}\\par\n";
  for (int chapter = 1; page.size() < bytes; ++chapter) {
    page += "\\pard\\s1\\keepn{\\*\\bkmkstart _Toc" + QByteArray::number(chapter) + "}Hoofdstuk " +
            QByteArray::number(chapter) + "{\\*\\bkmkend _Toc" + QByteArray::number(chapter) +
            "}\\par\n";
    for (int paragraph = 1; paragraph <= 20; ++paragraph)
      page += "\\pard\\s" + QByteArray::number(2 + paragraph % 40) +
              "\\fi-360\\li720{\\listtext 1.\\tab}De chauffeur {\\b controleert} de rit "
              "{\\i voor} vertrek en meldt zich bij de centrale.\\par\n";
    page +=
        "\\trowd\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx4000\\clbrdrt\\brdrs\\clbrdrb\\brdrs"
        "\\cellx8000\\pard\\intbl Stap\\cell Uitleg\\cell\\row\\pard\n";
  }
  return page + "}";
}

// Building a page and laying it out at the monitor's width: what the user-interface thread does
// for a page. Arguments: size in KB, 0 generated text with tables, 1 a Word 97 manual.
void BM_BuildAndLayOutLargePage(benchmark::State& state) {
  const qsizetype size = state.range(0) << 10;
  const QByteArray bytes = state.range(1) == 0 ? generatedPage(size, true) : generatedManual(size);
  for (auto _ : state) {
    QTextDocument document;
    ReadRtf(bytes, document);
    document.setTextWidth(1920);
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BuildAndLayOutLargePage)
    ->ArgsProduct({{1100, 5120}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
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
