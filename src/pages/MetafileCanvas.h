#pragma once

#include <QRectF>
#include <QSize>
#include <QTransform>
#include <functional>

class QPainter;
struct MetafileDc;

// Where a metafile's drawing goes: an image, through a painter, or nowhere while a first walk
// only measures what the metafile would draw. It keeps the budgets that end a drawing early, so
// that a hostile file cannot hold up the page: records walked, points and characters drawn, and
// the area painted.
class MetafileCanvas {
 public:
  static constexpr int kMaxRecords = 200000;
  static constexpr qint64 kMaxPoints = 2000000;

  // Measures: device units are what it counts in.
  MetafileCanvas() = default;
  // Paints onto the painter's image of `size`, device units mapped by `deviceToImage`.
  MetafileCanvas(QPainter& painter, const QTransform& deviceToImage, QSize size);

  bool measuring() const { return painter_ == nullptr; }
  const QTransform& deviceToImage() const { return deviceToImage_; }

  bool stopped() const { return stopped_; }
  void stop() { stopped_ = true; }
  void countRecord();
  // Takes points (or characters) from the budget; false, and the drawing ends, beyond it.
  bool takePoints(qint64 count);

  enum class Kind { Vectors, Bitmap };
  // Paints something that covers `bounds` (image pixels), under the context's clip. `paint` sets
  // the painter's transform and draws. Measuring, it only notes the bounds.
  void paint(Kind kind, const QRectF& bounds, const MetafileDc& dc,
             const std::function<void(QPainter&)>& paint);

  // What a measuring walk found.
  bool drewVectors() const { return drewVectors_; }
  QRectF measuredBounds() const;

 private:
  void applyClip(const MetafileDc& dc);

  QPainter* painter_ = nullptr;
  QTransform deviceToImage_;
  QRectF imageRect_;
  double areaBudget_ = 0;
  double areaLeft_ = 0;
  quint64 clipVersion_ = 0;
  int records_ = 0;
  qint64 points_ = 0;
  bool stopped_ = false;
  bool drewVectors_ = false;
  bool measured_ = false;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};
