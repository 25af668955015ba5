// Figures of the update subsystem's HTTP client, against real peers on 127.0.0.1:
//  1. throughput of a loopback download of a large file through the client, against the curl
//     command downloading the same file from the same nginx in the same run (best of a few runs
//     each, alternating, both writing into a file in the same folder);
//  2. the worst lateness of a 10 ms timer during the client's downloads (the event loop runs while
//     a request waits);
//  3. wake-ups per second (voluntary context switches) and CPU time of the process while a
//     request waits on a server that accepts and never answers;
//  4. the real download procedure (size query, download dialog on screen, the digest taken as
//     the bytes arrive and compared, up to the "gaat nu starten" box), against the curl command
//     in the same run, runs interleaved, each writing a new file; with SHA-1 as the program has
//     it and with CRC-32, and the lateness of a 10 ms timer from the start to that box.
// Usage: bench_http_download [megabytes=200] [runs=3] [idle seconds=10]
// Run it under the platform the program uses (xvfb-run for X11): the dialog is really painted.
#include <sys/resource.h>
#include <zlib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "common/ProgramFolder.h"
#include "http/THttpCli.h"
#include "support/TestServers.h"
#include "ui/MessageDialog.h"
#include "update/DownloadProcedure.h"
#include "update/TVexaAppUpdateNotifyBox.h"

namespace {

struct Usage {
  long switches;
  double cpuSeconds;
};

Usage Now(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return {usage.ru_nvcsw,
          static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6};
}

double ClientSeconds(const QString& url, const QString& target, qint64 size,
                     std::vector<qint64>& lateMs) {
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the target");
  THttpCli cli;
  cli.URL = url;
  cli.RcvdStream = &file;
  QElapsedTimer clock;
  qint64 last = -1;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (last >= 0) lateMs.push_back(std::max<qint64>(0, now - last - 10));
    last = now;
  });
  clock.start();
  ticker.start(10);
  cli.Get();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  file.close();
  if (QFile(target).size() != size) qFatal("the client's download is incomplete");
  return seconds;
}

double CurlSeconds(const QString& url, const QString& target, qint64 size) {
  QElapsedTimer clock;
  clock.start();
  QProcess curl;
  curl.start(QStringLiteral("curl"),
             {QStringLiteral("--silent"), QStringLiteral("--http1.0"), QStringLiteral("--noproxy"),
              QStringLiteral("*"), QStringLiteral("--output"), target, url});
  if (!curl.waitForFinished(600000) || curl.exitCode() != 0) qFatal("curl failed");
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (QFile(target).size() != size) qFatal("curl's download is incomplete");
  return seconds;
}

// The timer lateness of one run, in ms, sorted and summed up.
struct Lateness {
  std::vector<qint64> ms;
  void Print(const char* during) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double share) {
      return ms.empty() ? 0LL
                        : static_cast<long long>(
                              ms[static_cast<size_t>(share * static_cast<double>(ms.size() - 1))]);
    };
    std::printf(
        "lateness of a 10 ms timer during %s (%zu ticks): median %lld ms, 99th percentile %lld "
        "ms, worst %lld ms\n",
        during, ms.size(), at(0.5), at(0.99), at(1.0));
  }
};

// A 10 ms timer that writes down how late each tick came.
class Ticker {
 public:
  explicit Ticker(Lateness& lateness) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this, &lateness] {
      const qint64 now = clock_.elapsed();
      if (last_ >= 0) lateness.ms.push_back(std::max<qint64>(0, now - last_ - 10));
      last_ = now;
    });
    clock_.start();
    timer_.start(10);
  }
  void Stop() { timer_.stop(); }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = -1;
};

// The download procedure as "Download en installeer" runs it, into the data folder's
// "Downloaded Installations", timed up to the box that announces the updater.
double ProcedureSeconds(const QString& url, THashType type, const QString& digest,
                        const QString& saved, Lateness& lateness) {
  TVexaAppUpdateNotifyBox notify;
  notify.HashType = type;
  (type == THashType::SHA1 ? notify.SHA1Hash : notify.CRC32Hash) = digest;
  notify.DownloadFileURL = url;
  QElapsedTimer clock;
  double seconds = 0;
  QStringList boxes;
  ScopedMessageDlgHook hook([&](const MessageDlgRequest& request) {
    if (boxes.isEmpty()) seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    boxes.append(request.text);
    // A real box runs an event loop: a tick that the verification held up comes now.
    QCoreApplication::processEvents();
    return TModalResult::mrOk;
  });
  clock.start();
  Ticker ticker(lateness);
  RunDownloadProcedure(notify);
  ticker.Stop();
  if (boxes.value(0) != QStringLiteral("Korvel® DaraZovezu gaat nu starten"))
    qFatal("the download procedure ended with \"%s\"", qPrintable(boxes.value(0)));
  QFile::remove(saved);  // handed to the stand-in updater, which leaves it
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 200;
  const int runs = args.size() > 2 ? args[2].toInt() : 3;
  const int idleSeconds = args.size() > 3 ? args[3].toInt() : 10;
  const qint64 size = megabytes * 1024 * 1024;

  TestNginx web;
  {
    QFile big(web.Root() + QStringLiteral("/big.bin"));
    if (!big.open(QIODevice::WriteOnly)) qFatal("cannot write the served file");
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7919) >> 3);
    for (qint64 i = 0; i < megabytes; ++i) big.write(block);
  }
  if (!web.Start()) qFatal("nginx does not start: %s", qPrintable(web.Log()));
  const QString url = web.Url(QStringLiteral("/big.bin"));
  QTemporaryDir targets;
  const QString target = targets.filePath(QStringLiteral("download.bin"));

  double bestClient = 1e9;
  double bestCurl = 1e9;
  std::vector<qint64> lateMs;
  for (int run = 0; run < runs; ++run) {
    bestCurl = std::min(bestCurl, CurlSeconds(url, target, size));
    bestClient = std::min(bestClient, ClientSeconds(url, target, size, lateMs));
  }
  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  std::printf("download %lld MB, best of %d: client %.0f MB/s, curl %.0f MB/s, ratio %.0f %%\n",
              static_cast<long long>(megabytes), runs, mb / bestClient, mb / bestCurl,
              100.0 * bestCurl / bestClient);
  Lateness{lateMs}.Print("the client's downloads");

  // The whole procedure: its folders in the same temporary folder as curl's target, and an
  // updater that ends at once. It runs with the program's SHA-1 and with CRC-32, the cheapest
  // digest, which shows what the verification itself costs.
  QString sha1;
  QString crc;
  {
    QFile served(web.Root() + QStringLiteral("/big.bin"));
    if (!served.open(QIODevice::ReadOnly)) qFatal("cannot read the served file");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    uLong sum = crc32(0L, Z_NULL, 0);
    for (QByteArray piece; !(piece = served.read(1 << 20)).isEmpty();) {
      hash.addData(piece);
      sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.constData()),
                  static_cast<uInt>(piece.size()));
    }
    sha1 = QString::fromLatin1(hash.result().toHex().toUpper());
    crc = QStringLiteral("%1").arg(static_cast<quint32>(sum), 8, 16, QLatin1Char('0')).toUpper();
  }
  qputenv("XDG_DATA_HOME", QFile::encodeName(targets.path()));
  QDir(targets.path()).mkpath(QStringLiteral("Downloaded Installations"));
  const QString saved = targets.filePath(QStringLiteral("Downloaded Installations/big.bin"));
  QTemporaryDir programFolder;
  QFile updater(programFolder.filePath(QStringLiteral("KorvelUpdater")));
  if (!updater.open(QIODevice::WriteOnly) || updater.write("#!/bin/sh\nexit 0\n") < 0)
    qFatal("cannot write the stand-in updater");
  updater.close();
  updater.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  SetProgramFolderForTesting(programFolder.path());
  SetEndApplicationForTesting([] {});
  struct Series {
    const char* name;
    std::vector<double> seconds;
    double cpuSeconds = 0;
    Lateness lateness;
  };
  Series curl{"curl", {}, 0, {}};
  Series withSha1{"procedure, SHA-1", {}, 0, {}};
  Series withCrc{"procedure, CRC-32", {}, 0, {}};
  for (int run = 0; run < runs; ++run) {
    // Each writes a new file: truncating the last run's file would be charged to curl alone.
    QFile::remove(target);
    const Usage children = Now(RUSAGE_CHILDREN);
    curl.seconds.push_back(CurlSeconds(url, target, size));
    curl.cpuSeconds += Now(RUSAGE_CHILDREN).cpuSeconds - children.cpuSeconds;
    for (auto [series, type, digest] : {std::tuple(&withSha1, THashType::SHA1, sha1),
                                        std::tuple(&withCrc, THashType::CRC32, crc)}) {
      const Usage self = Now();
      series->seconds.push_back(ProcedureSeconds(url, type, digest, saved, series->lateness));
      series->cpuSeconds += Now().cpuSeconds - self.cpuSeconds;
    }
  }
  QFile::remove(target);
  const double bestCurlHere = *std::min_element(curl.seconds.begin(), curl.seconds.end());
  std::printf(
      "download procedure against curl, %lld MB, %d interleaved runs; curl best %.0f MB/s, "
      "processor %.0f ms a run\n",
      static_cast<long long>(megabytes), runs, mb / bestCurlHere, 1000 * curl.cpuSeconds / runs);
  for (Series* series : {&withSha1, &withCrc}) {
    std::printf("  %s: runs", series->name);
    for (size_t run = 0; run < series->seconds.size(); ++run)
      std::printf(" %.0f%%", 100.0 * curl.seconds[run] / series->seconds[run]);
    const double best = *std::min_element(series->seconds.begin(), series->seconds.end());
    std::printf("; best %.0f MB/s, ratio %.0f %%; processor %.0f ms a run\n", mb / best,
                100.0 * bestCurlHere / best, 1000 * series->cpuSeconds / runs);
    series->lateness.Print(series->name);
  }

  if (idleSeconds <= 0) return 0;
  RawHttpServer stalled;
  stalled.Stall = true;
  if (!stalled.Listen()) qFatal("cannot listen");
  THttpCli idle;
  idle.URL = stalled.Url(QStringLiteral("/"));
  Usage before{};
  QTimer::singleShot(500, [&] { before = Now(); });  // once connected and waiting
  QTimer::singleShot(500 + idleSeconds * 1000, [&] { idle.Abort(); });
  try {
    idle.Get();
  } catch (const EHttpException&) {
  }
  const Usage after = Now();
  std::printf("idle wait on a silent server, %d s: %.1f wake-ups/s, CPU %.1f ms/s\n", idleSeconds,
              static_cast<double>(after.switches - before.switches) / idleSeconds,
              1000.0 * (after.cpuSeconds - before.cpuSeconds) / idleSeconds);
  return 0;
}
