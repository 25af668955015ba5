#pragma once

#include <QIconEngine>
#include <QImage>
#include <functional>
#include <map>

// An icon drawn in code, one size at a time, when a window, the tray or a menu first asks for
// that size; each drawing is kept for the next request. It lists no fixed sizes, as a scalable
// icon does: an X11 window then gets the four sizes Qt sends for such icons, not every size the
// drawing knows.
class DrawnIconEngine : public QIconEngine {
 public:
  using Draw = std::function<QImage(int side)>;
  explicit DrawnIconEngine(Draw draw);

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override;
  QString key() const override;

  // How many sizes have been drawn (each at most once).
  int DrawnCount() const { return static_cast<int>(drawn_.size()); }

 private:
  const QImage& Drawing(int side);

  Draw draw_;
  std::map<int, QImage> drawn_;
};
