// How long the user-interface thread stops while a page with large pictures loads and shows:
// the worst lateness of a 10 ms timer, from the moment the page is asked for until its pictures
// are drawn. Pages: four 4096x4096 PNG pictures, and one 12-megapixel JPEG photo, each shown at
// the size the page gives. For comparison the same pages read the old way (every picture decoded
// at full size on the user-interface thread).
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>

#include "monitor/RtfPageView.h"
#include "pages/RtfReader.h"

namespace {
QByteArray encoded(QSize size, const char* format, int seed) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      line[x] = qRgb((x * 7 + seed) & 255, (y * 3 + x / 5) & 255, ((x ^ y) + seed * 31) & 255);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(format == QByteArrayLiteral("PNG") ? 50 : 90);
  writer.write(image);
  return bytes;
}

QByteArray picture(const QByteArray& bytes, const char* kind, int goalWidth, int goalHeight) {
  return QByteArray("{\\pict\\") + kind + "\\picwgoal" + QByteArray::number(goalWidth) +
         "\\pichgoal" + QByteArray::number(goalHeight) + "\n" + bytes.toHex() + "}";
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

struct Stall {
  double worstLatenessMs = 0;
  double totalMs = 0;
};

// Runs `start` from the event loop with a 10 ms timer ticking, until `done` holds.
Stall measure(const std::function<void()>& start, const std::function<bool()>& done) {
  Stall stall;
  QElapsedTimer clock;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(10);
  qint64 last = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    stall.worstLatenessMs = std::max(stall.worstLatenessMs, (now - last) / 1e6 - 10.0);
    last = now;
  });
  QEventLoop loop;
  QTimer poll;
  bool started = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!started) {
      started = true;
      start();
      return;
    }
    if (done()) loop.quit();
  });
  clock.start();
  ticker.start();
  poll.start(30);
  loop.exec();
  // Let the last pictures be drawn.
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  stall.totalMs = clock.nsecsElapsed() / 1e6;
  return stall;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  const QString pngPage = folder.filePath(QStringLiteral("png.rtf"));
  const QString jpegPage = folder.filePath(QStringLiteral("jpeg.rtf"));
  {
    QByteArray page("{\\rtf1\\ansi Vier grote PNG-plaatjes:\\par ");
    for (int i = 0; i < 4; ++i)
      page += picture(encoded(QSize(4096, 4096), "PNG", i), "pngblip", 6000, 6000);
    writeFile(pngPage, page + "\\par}");
    writeFile(jpegPage, "{\\rtf1\\ansi Een foto van een telefoon:\\par " +
                            picture(encoded(QSize(4000, 3000), "JPEG", 9), "jpegblip", 9600, 7200) +
                            "\\par}");
  }
  std::printf("%-40s %14s %10s\n", "page", "worst stall ms", "total ms");
  for (const QString& path : {pngPage, jpegPage}) {
    const QString name = QFileInfo(path).baseName();
    {
      RtfPageView view;
      view.resize(1920, 1039);
      view.show();
      const Stall stall =
          measure([&] { view.ShowPage(path); }, [&] { return !view.PicturesPending(); });
      std::printf("%-40s %14.1f %10.1f\n", qPrintable(name + QStringLiteral(" page view")),
                  stall.worstLatenessMs, stall.totalMs);
      // Shown again: from the document already built.
      const Stall again = measure([&] { view.ShowPage(path); }, [] { return true; });
      std::printf("%-40s %14.1f %10.1f\n", qPrintable(name + QStringLiteral(" shown again")),
                  again.worstLatenessMs, again.totalMs);
    }
    {
      QTextEdit view;
      view.resize(1920, 1039);
      view.show();
      bool loaded = false;
      const Stall stall = measure(
          [&] {
            LoadPageFile(path, *view.document());
            loaded = true;
          },
          [&] { return loaded; });
      std::printf("%-40s %14.1f %10.1f\n",
                  qPrintable(name + QStringLiteral(" full-size decode, UI thread")),
                  stall.worstLatenessMs, stall.totalMs);
    }
  }
  return 0;
}
