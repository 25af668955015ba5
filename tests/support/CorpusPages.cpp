/*
 * Shows an RTF page file in a real page view and lets tests measure the result. A corpus name
 * becomes a path, and the one loading routine returns the live view with a picture of its
 * viewport. Text positions come from the view and pixel counts from the picture.
 */
#include "support/CorpusPages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Gives up silently after 10 seconds, so the caller has to test the condition again.
void processEventsUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

ShownPage ShowCorpusPage(const QString& name) {
  return ShowPageFile(QStringLiteral(KORVEL_TEST_DATA "/rtf/corpus/") + name +
                      QStringLiteral(".rtf"));
}

ShownPage ShowPageFile(const QString& path) {
  ShownPage shown;
  shown.view = std::make_unique<RtfPageView>();
  RtfPageView& view = *shown.view;
  view.setFrameShape(QFrame::NoFrame);
  // Without scroll bars and frame the viewport fills the whole 1920x1080.
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  view.setFont(tahoma);
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Text, Qt::white);
  view.setPalette(palette);
  view.setReadOnly(true);
  view.resize(1920, 1080);
  view.ShowPage(path);
  view.show();
  processEventsUntil([&view] { return !view.PicturesPending(); });
  EXPECT_FALSE(view.PicturesPending());
  // RGB32 pixels read back with alpha 255, so a test can compare whole QRgb values.
  shown.image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString folder = qEnvironmentVariable("KORVEL_RTF_RENDER_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    shown.image.save(folder + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
  }
  return shown;
}

QRectF RectOfText(RtfPageView& view, const QString& text) {
  const QTextCursor found = view.document()->find(text, 0, QTextDocument::FindCaseSensitively);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  // The found cursor stands at the end of the match; this copy is moved to its start.
  QTextCursor start(found);
  start.setPosition(found.selectionStart());
  const QRect first = view.cursorRect(start);
  const QRect last = view.cursorRect(found);
  return QRectF(first.topLeft(), QPointF(last.right(), first.bottom()));
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  int count = 0;
  // Clipped because pixel() needs coordinates inside the image; with no overlap the loops do not
  // run and the count is 0.
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (test(image.pixel(x, y))) ++count;
  return count;
}
