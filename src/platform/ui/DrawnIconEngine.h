#pragma once

#include <QIconEngine>
#include <QImage>
#include <functional>
#include <map>

// An icon drawn in code, one size at a time, when a window, the tray or a menu first asks for
// that size; each drawing is kept for the next request. Any size can be asked for; it lists the
// three sizes of a desktop icon (16, 32 and 48), which are what Qt hands to the desktop for each
// window (_NET_WM_ICON on X11) and for a tray icon over D-Bus. A scalable icon that listed none
// would get Qt's 16, 32, 64 and 128: six times the pixels to draw, send and have the window
// manager read at every window's start, for sizes a task bar scales down again.
class DrawnIconEngine : public QIconEngine {
 public:
  using Draw = std::function<QImage(int side)>;
  explicit DrawnIconEngine(Draw draw);

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override;
  QString key() const override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

  // How many sizes have been drawn (each at most once).
  int DrawnCount() const { return static_cast<int>(drawn_.size()); }

 private:
  const QImage& Drawing(int side);

  Draw draw_;
  std::map<int, QImage> drawn_;
};
