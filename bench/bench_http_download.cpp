// Figures of the update subsystem's HTTP client, against real peers on 127.0.0.1:
//  1. throughput of a loopback download of a large file through the client, against the curl
//     command downloading the same file from the same nginx in the same run (best of a few runs
//     each, alternating, both writing into a file in the same folder);
//  2. the worst lateness of a 10 ms timer during the client's downloads (the event loop runs while
//     a request waits);
//  3. wake-ups per second (voluntary context switches) and CPU time of the process while a
//     request waits on a server that accepts and never answers.
// Usage: bench_http_download [megabytes=200] [runs=3] [idle seconds=10]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/http/THttpCli.h"
#include "support/TestServers.h"

namespace {

struct Usage {
  long switches;
  double cpuSeconds;
};

Usage Now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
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
  std::sort(lateMs.begin(), lateMs.end());
  const auto at = [&](double share) {
    return lateMs.empty()
               ? 0LL
               : static_cast<long long>(
                     lateMs[static_cast<size_t>(share * static_cast<double>(lateMs.size() - 1))]);
  };
  std::printf(
      "lateness of a 10 ms timer during the client's downloads (%zu ticks): median %lld ms, "
      "99th percentile %lld ms, worst %lld ms\n",
      lateMs.size(), at(0.5), at(0.99), at(1.0));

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
