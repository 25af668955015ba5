/*
 * Shows RTF pages from files in a text view, with page borders, tab leaders and an optional
 * enlargement drawn by its own painting code. A page's text is built at once on the calling
 * thread, while its pictures go to a worker thread that sends each image back through a queued
 * call. Built documents stay in a list with the latest shown page in front, which is trimmed by
 * page count and picture bytes. Both the list and the documents are touched only on the view's
 * thread, so they need no lock. Painting at scale 1 goes through the base class; at other scales
 * the document layout is drawn directly.
 */
#include "monitor/RtfPageView.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include "pages/RtfBlockProperties.h"
#include "pages/RtfReader.h"

namespace {
// A missing property yields a NoPen pen, so two paragraphs that both lack a border compare equal
// and the drawing code skips that side.
QPen borderOf(const QTextBlockFormat& format, int property) {
  return format.hasProperty(property) ? format.penProperty(property) : QPen(Qt::NoPen);
}

// The margins must match as well, since the sides of a shared box would otherwise not line up. An
// invalid block, as before the first or after the last paragraph, matches nothing, so a run of
// borders is closed there.
bool sameBorders(const QTextBlock& a, const QTextBlock& b) {
  if (!a.isValid() || !b.isValid()) return false;
  const QTextBlockFormat fa = a.blockFormat();
  const QTextBlockFormat fb = b.blockFormat();
  for (int property : {kRtfBorderTop, kRtfBorderLeft, kRtfBorderBottom, kRtfBorderRight})
    if (borderOf(fa, property) != borderOf(fb, property)) return false;
  return fa.leftMargin() == fb.leftMargin() && fa.rightMargin() == fb.rightMargin();
}
}  // namespace

RtfPageView::RtfPageView(QWidget* parent) : QTextEdit(parent), blank_(new QTextDocument(this)) {
  // One picture after the other: the page's pictures are few and the machine has other work.
  decoders_.setMaxThreadCount(1);
  // The one decoding thread stays for as long as the view, waiting without a wake-up, rather
  // than ending after 30 s idle and being started again for the next page.
  decoders_.setExpiryTimeout(-1);
}

RtfPageView::~RtfPageView() {
  // Queued jobs are dropped first, so the wait covers at most the one that is running. That job
  // still uses this view as the target of its calls, so it has to finish before the view goes
  // away.
  decoders_.clear();
  decoders_.waitForDone();
}

// Only the page on screen counts. The blank document has no entry in the list, so it gives false.
bool RtfPageView::PicturesPending() const {
  for (const Page& page : pages_)
    if (page.document == document()) return page.picturesPending > 0;
  return false;
}

void RtfPageView::showDocument(QTextDocument* shown) {
  if (document() != shown) setDocument(shown);
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void RtfPageView::ShowPage(const QString& path) {
  const QFileInfo info(path);
  const bool isFile = info.isFile();
  // A path that is not a file never matches a cached entry below; it goes on to the loader.
  const qint64 size = isFile ? info.size() : -1;
  const QDateTime modified = isFile ? info.lastModified() : QDateTime();
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->path != path) continue;
    if (isFile && it->size == size && it->modified == modified) {
      // Splicing moves the list node without copying it, so the document pointer and picture
      // counts stay as they are.
      pages_.splice(pages_.begin(), pages_, it);
      showDocument(it->document);
      return;
    }
    // The stale document has to leave the screen before it is deleted. Removing its entry here
    // also keeps the list to one entry per path.
    if (document() == it->document) showDocument(blank_);
    delete it->document;
    pages_.erase(it);
    break;
  }

  auto* built = new QTextDocument(this);
  built->setDefaultFont(font());
  RtfDeferredPictures pictures;
  try {
    LoadPageFile(path, *built, &pictures);
  } catch (...) {
    // The new document is not in the list yet, so it is released here. The caller gets the
    // exception while the view shows the blank page.
    delete built;
    showDocument(blank_);
    throw;
  }
  // Ids are not reused, so a picture that arrives late for a deleted page cannot be taken for one
  // of a newer page.
  static quint64 lastId = 0;
  // Size and time were read before loading, so a file that changes during the load fails the
  // comparison next time and is read again.
  pages_.push_front({++lastId, path, size, modified, built, int(pictures.size())});
  showDocument(built);
  trimCache();
  // The front entry is still the new page, because trimming does not reach it.
  if (!pictures.empty()) decodePictures(pages_.front().id, std::move(pictures));
}

void RtfPageView::trimCache() {
  const auto overLimits = [this] {
    // The front page's pictures are left out of the sum, as trimming could not free them. The list
    // must not be empty here.
    qint64 bytes = 0;
    for (auto it = std::next(pages_.begin()); it != pages_.end(); ++it) bytes += it->pictureBytes;
    return pages_.size() > size_t(kCachedPages) || bytes > CachedPictureBytes;
  };
  // Oldest first; the newest page and the one on screen always stay.
  auto it = pages_.end();
  // Starts at the end and steps back before each look. After an erase the iterator stands behind
  // the gap, so the next step reaches the next older candidate.
  while (overLimits() && it != std::next(pages_.begin())) {
    --it;
    if (it->document == document()) continue;
    delete it->document;
    it = pages_.erase(it);
  }
}

void RtfPageView::decodePictures(quint64 page, RtfDeferredPictures pictures) {
  // Never decoded larger than the screen: the picture is drawn no larger.
  const QScreen* shownOn = screen();
  const QSize limit = shownOn != nullptr ? shownOn->size() : QSize(4096, 4096);
  // Drawn enlarged by the view's scale, a picture is decoded at the size it takes on the screen.
  if (scale_ != 1.0) {
    // At scale 2 a picture of 400 x 300 is decoded for 800 x 600. One without a valid size is left
    // alone.
    for (RtfDeferredPicture& picture : pictures)
      if (picture.size.isValid()) picture.size = (QSizeF(picture.size) * scale_).toSize();
  }
  // Everything the job needs is captured by value; on the worker thread the view itself serves
  // only as the receiver of the queued calls.
  decoders_.start([this, page, limit, pictures = std::move(pictures)] {
    for (const RtfDeferredPicture& picture : pictures) {
      QImage image = DecodeRtfDeferredPicture(picture, limit);
      QMetaObject::invokeMethod(
          this,
          [this, page, name = picture.name, image = std::move(image)] {
            pictureArrived(page, name, image);
          },
          Qt::QueuedConnection);
    }
  });
}

void RtfPageView::pictureArrived(quint64 page, const QString& name, const QImage& image) {
  for (Page& cached : pages_) {
    if (cached.id != page) continue;
    // Counted down for a failed decode too, otherwise the page would stay pending for good.
    --cached.picturesPending;
    if (!image.isNull()) {
      cached.document->addResource(QTextDocument::ImageResource, QUrl(name), image);
      cached.pictureBytes += image.sizeInBytes();
    }
    if (cached.document == document()) {
      viewport()->update();
      Q_EMIT pictureDecoded();
    }
    // The added bytes may push the cache over its limit. Trimming can delete entries, so the loop
    // must not go on afterwards.
    trimCache();
    return;
  }
}

void RtfPageView::SetScale(double factor) {
  if (factor <= 0 || factor == scale_) return;
  scale_ = factor;
  fitLayoutWidth();
  viewport()->update();
}

void RtfPageView::fitLayoutWidth() {
  if (scale_ == 1.0) {
    setLineWrapMode(QTextEdit::WidgetWidth);
    return;
  }
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  // The layout is as wide as the unscaled page: a viewport of 3840 pixels at scale 2 gives 1920.
  setLineWrapColumnOrWidth(std::max(1, static_cast<int>(viewport()->width() / scale_)));
}

void RtfPageView::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  if (scale_ != 1.0) fitLayoutWidth();
}

// Returns the height, in document coordinates, at which painting stops so that no line is cut in
// half. With bottom at 1000, a line from 990 to 1010 moves the end to 990; a line taller than 200
// is left cut. Where table cells stand side by side, the highest such line decides.
qreal RtfPageView::wholeLinesEnd(qreal bottom) const {
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  // A picture taller than this is shown as far as it goes rather than left out.
  const qreal tallest = bottom / 5;
  qreal end = bottom;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QRectF bounds = layout->blockBoundingRect(block);
    // Blocks come top to bottom (a table row's cells side by side): the first below the edge
    // ends the search, and the layout is not asked for what lies further down.
    if (bounds.top() >= bottom) break;
    if (bounds.bottom() <= bottom) continue;
    const QTextLayout* lines = block.layout();
    if (lines == nullptr) continue;
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QRectF line = lines->lineAt(i).rect().translated(bounds.topLeft());
      if (line.top() < end && line.bottom() > bottom && line.height() <= tallest)
        end = std::max<qreal>(0, line.top());
    }
  }
  return end;
}

void RtfPageView::paintScaled(const QRect& rect) {
  // The page is drawn as the text view would draw it at full HD, enlarged. A read-only page shows
  // no cursor and no selection, so the layout's own drawing is all there is.
  const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // Turns the viewport rectangle into document coordinates: at scale 2 and scrolled by 50,
  // viewport y 200 becomes 200 / 2 + 50 = 150. The painter's scale and translation below do the
  // reverse.
  QRectF area(QPointF(rect.topLeft()) / scale_ + scrolled, QSizeF(rect.size()) / scale_);
  area.setBottom(
      std::min(area.bottom(), wholeLinesEnd(scrolled.y() + viewport()->height() / scale_)));
  if (area.isEmpty()) return;
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(scale_, scale_);
  painter.translate(-scrolled);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  context.clip = area;
  painter.setClipRect(area);
  document()->documentLayout()->draw(&painter, context);
  drawParagraphBorders(painter, area.toAlignedRect());
}

void RtfPageView::paintEvent(QPaintEvent* event) {
  if (scale_ != 1.0) {
    paintScaled(event->rect());
    return;
  }
  const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const int end = int(wholeLinesEnd(scrolled.y() + viewport()->height())) - scrolled.y();
  const QRegion shown = event->region() & QRect(0, 0, viewport()->width(), end);
  if (shown.isEmpty()) return;
  // The base class gets a smaller event, so it does not paint the line that crosses the bottom
  // edge.
  QPaintEvent clipped(shown);
  QTextEdit::paintEvent(&clipped);
  // Opened only after the base class has painted, as a widget takes one active painter at a time.
  QPainter painter(viewport());
  painter.setClipRegion(shown);
  painter.translate(-scrolled);
  drawParagraphBorders(painter, shown.boundingRect().translated(scrolled));
}

void RtfPageView::drawTabLeaders(QPainter& painter, const QTextBlock& block, const QRectF& bounds) {
  const QTextBlockFormat format = block.blockFormat();
  const QString leaders = format.property(kRtfTabLeaders).toString();
  const QList<QTextOption::Tab> stops = format.tabPositions();
  const QTextLayout* layout = block.layout();
  if (leaders.isEmpty() || layout == nullptr) return;
  const QString text = block.text();
  const QPointF origin = bounds.topLeft();
  for (qsizetype at = text.indexOf(u'\t'); at >= 0; at = text.indexOf(u'\t', at + 1)) {
    const QTextLine line = layout->lineForTextPosition(int(at));
    if (!line.isValid()) continue;
    const qreal from = line.cursorToX(int(at));
    const qreal to = line.cursorToX(int(at) + 1);
    // The stop this tab goes to is the first beyond where it starts.
    const qreal fromLineStart = from - line.x();
    // With stops at 100 and 200, a tab starting at 100.3 passes the first and goes to the second;
    // the half pixel absorbs rounding.
    qsizetype stop = 0;
    while (stop < stops.size() && stops[stop].position <= fromLineStart + 0.5) ++stop;
    if (stop >= stops.size() || stop >= leaders.size() || leaders[stop] == u' ') continue;
    QTextCursor cursor(block);
    // A cursor reports the format of the character before it, so it is placed just after the tab.
    cursor.setPosition(block.position() + int(at) + 1);
    const QTextCharFormat charFormat = cursor.charFormat();
    const QColor colour = charFormat.hasProperty(QTextFormat::ForegroundBrush)
                              ? charFormat.foreground().color()
                              : palette().color(QPalette::Text);
    const qreal baseline = origin.y() + line.y() + line.ascent();
    // An ascent of 24 gives 2 pixels; an ascent of 12 would give 1 and is raised to 1.5.
    const qreal dot = std::max<qreal>(1.5, line.ascent() / 12);
    const QChar leader = leaders[stop];
    if (leader == u'.') {
      // With a dot of 2 and a tab from 100 to 200, dots start at 106 and follow every 8 pixels,
      // the last at 186.
      for (qreal x = origin.x() + from + 3 * dot; x + dot < origin.x() + to - 2 * dot; x += 4 * dot)
        painter.fillRect(QRectF(x, baseline - dot, dot, dot), colour);
    } else {
      const qreal y = leader == u'-' ? baseline - line.ascent() / 3 : baseline;
      painter.setPen(QPen(colour, dot));
      painter.drawLine(QPointF(origin.x() + from + 2 * dot, y),
                       QPointF(origin.x() + to - 2 * dot, y));
      if (leader == u'=')
        painter.drawLine(QPointF(origin.x() + from + 2 * dot, y - 3 * dot),
                         QPointF(origin.x() + to - 2 * dot, y - 3 * dot));
    }
  }
}

void RtfPageView::drawParagraphBorders(QPainter& painter, const QRect& area) {
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    // Leaders come before the border test, since a paragraph without borders is skipped there.
    if (format.hasProperty(kRtfTabLeaders)) {
      const QRectF bounds = layout->blockBoundingRect(block);
      if (bounds.bottom() >= area.top() && bounds.top() <= area.bottom())
        drawTabLeaders(painter, block, bounds);
    }
    if (!format.hasProperty(kRtfBorderTop) && !format.hasProperty(kRtfBorderLeft) &&
        !format.hasProperty(kRtfBorderBottom) && !format.hasProperty(kRtfBorderRight))
      continue;
    const QRectF bounds = layout->blockBoundingRect(block);
    // The 8 pixels of slack keep border lines that reach a little outside the paragraph's bounds.
    if (bounds.bottom() < area.top() - 8 || bounds.top() > area.bottom() + 8) continue;
    // Paragraphs in a row with the same borders share one box, as in the word processor.
    const bool joinsPrevious = sameBorders(block.previous(), block);
    const bool joinsNext = sameBorders(block, block.next());
    const QRectF box(QPointF(bounds.left() + format.leftMargin(), bounds.top()),
                     QPointF(bounds.right() - format.rightMargin(), bounds.bottom()));
    const auto line = [&painter](const QPen& pen, QPointF from, QPointF to) {
      if (pen.style() == Qt::NoPen) return;
      painter.setPen(pen);
      painter.drawLine(from, to);
    };
    // In a run of three matching paragraphs the first draws the top, the last the bottom, and each
    // its own stretch of the sides.
    if (!joinsPrevious) line(borderOf(format, kRtfBorderTop), box.topLeft(), box.topRight());
    if (!joinsNext) line(borderOf(format, kRtfBorderBottom), box.bottomLeft(), box.bottomRight());
    line(borderOf(format, kRtfBorderLeft), box.topLeft(), box.bottomLeft());
    line(borderOf(format, kRtfBorderRight), box.topRight(), box.bottomRight());
  }
}
