#pragma once

#include <QDateTime>
#include <QTextEdit>
#include <QThreadPool>
#include <list>

#include "pages/RtfPicture.h"

class QTextBlock;
class QTextDocument;

// The rich-text view that shows an advertisement page. Beyond a QTextEdit it draws the
// paragraph borders the reader stores, decodes the page's pictures away from the user-interface
// thread at the size they are shown, and keeps the last pages built, so a page that comes round
// again unchanged is shown without reading it anew.
class RtfPageView : public QTextEdit {
  Q_OBJECT
 public:
  explicit RtfPageView(QWidget* parent = nullptr);
  ~RtfPageView() override;

  // Shows the page file. Raises KorvelError when it cannot be read (and then shows nothing).
  void ShowPage(const QString& path);

  // True while pictures of the shown page are still being decoded.
  bool PicturesPending() const;

  // Draws pages this many times as large as they are laid out: a page is laid out on the view's
  // width over the factor, as on a full-HD set, and drawn enlarged to fill the view.
  void SetScale(double factor);
  double Scale() const { return scale_; }

  static constexpr int kCachedPages = 6;
  // The decoded pictures of the kept pages other than the shown one stay under this; a page whose
  // pictures would pass it is dropped, oldest first, and read again when it comes round.
  static constexpr qint64 kCachedPictureBytes = qint64(256) << 20;
  qint64 CachedPictureBytes = kCachedPictureBytes;

 Q_SIGNALS:
  // A picture of the shown page arrived and is drawn from now on.
  void pictureDecoded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Page {
    quint64 id = 0;
    QString path;
    qint64 size = -1;
    QDateTime modified;
    QTextDocument* document = nullptr;
    int picturesPending = 0;
    qint64 pictureBytes = 0;
  };
  // Drops the oldest pages while more are kept than allowed or their pictures take too much.
  void trimCache();
  void decodePictures(quint64 page, RtfDeferredPictures pictures);
  void pictureArrived(quint64 page, const QString& name, const QImage& image);
  void drawParagraphBorders(QPainter& painter, const QRect& area);
  void drawTabLeaders(QPainter& painter, const QTextBlock& block, const QRectF& bounds);
  void showDocument(QTextDocument* document);
  void fitLayoutWidth();
  void paintScaled(const QRect& rect);
  // Where the lines wholly above `bottom` end (layout coordinates): a line the view's bottom edge
  // would cut in two is not drawn, as the bar below the view would hide half of it.
  qreal wholeLinesEnd(qreal bottom) const;

  std::list<Page> pages_;  // most recently shown first
  QTextDocument* blank_;   // shown when a page could not be read
  QThreadPool decoders_;
  double scale_ = 1.0;
};
