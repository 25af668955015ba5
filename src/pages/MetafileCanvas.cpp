#include "pages/MetafileCanvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "pages/MetafileDrawState.h"

namespace {
// Shapes reaching further than this from the image are left out: the painter's fixed-point
// arithmetic does not go much further, and no picture needs it.
constexpr double kFar = 4.0 * 1024 * 1024;
// A measuring walk has no image yet to compare with; only absurd extents are left out.
constexpr double kMeasuredFar = 1e12;

// Painting costs about the area it covers, and beyond that the painter's work along the outline
// (flattening curves, stroking, dashing), which grows with the shape's whole extent even where
// it lies outside the image. A picture may cover its image many times over (layers, bands of a
// gradient), but not without end.
constexpr double kMinPaintedArea = 32.0 * 1024 * 1024;
constexpr double kMaxPaintedArea = 64.0 * 1024 * 1024;
constexpr double kLayers = 256;
constexpr double kOutlineWeight = 32;  // per pixel of the shape's width and height

bool finite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom());
}
}  // namespace

MetafileCanvas::MetafileCanvas(QPainter& painter, const QTransform& deviceToImage, QSize size)
    : painter_(&painter), deviceToImage_(deviceToImage), imageRect_(QPointF(0, 0), size) {
  const double area = double(size.width()) * size.height();
  areaBudget_ = std::clamp(area * kLayers, kMinPaintedArea, kMaxPaintedArea);
  areaLeft_ = areaBudget_;
}

void MetafileCanvas::countRecord() {
  if (++records_ > kMaxRecords) stopped_ = true;
}

bool MetafileCanvas::takePoints(qint64 count) {
  if (count < 0 || count > kMaxPoints - points_) {
    stopped_ = true;
    return false;
  }
  points_ += count;
  return true;
}

void MetafileCanvas::paint(Kind kind, const QRectF& bounds, const MetafileDc& dc,
                           const std::function<void(QPainter&)>& paint) {
  if (stopped_ || !finite(bounds)) return;
  if (kind == Kind::Vectors) drewVectors_ = true;
  if (measuring()) {
    if (std::abs(bounds.left()) > kMeasuredFar || std::abs(bounds.right()) > kMeasuredFar ||
        std::abs(bounds.top()) > kMeasuredFar || std::abs(bounds.bottom()) > kMeasuredFar)
      return;
    const QRectF r = bounds.normalized();
    left_ = measured_ ? std::min(left_, r.left()) : r.left();
    top_ = measured_ ? std::min(top_, r.top()) : r.top();
    right_ = measured_ ? std::max(right_, r.right()) : r.right();
    bottom_ = measured_ ? std::max(bottom_, r.bottom()) : r.bottom();
    measured_ = true;
    return;
  }
  const QRectF reach = bounds.normalized().adjusted(-1, -1, 1, 1);
  if (reach.left() < -kFar || reach.top() < -kFar || reach.right() > kFar || reach.bottom() > kFar)
    return;
  const QRectF visible = reach & imageRect_;
  if (visible.isEmpty()) return;
  const double cost =
      visible.width() * visible.height() + kOutlineWeight * (reach.width() + reach.height());
  // One shape that would take a good part of the whole budget reaches far beyond the picture:
  // it is left out, and the rest still drawn.
  if (cost > areaBudget_ / 4) return;
  areaLeft_ -= cost;
  if (areaLeft_ < 0) {
    stopped_ = true;
    return;
  }
  applyClip(dc);
  paint(*painter_);
}

void MetafileCanvas::applyClip(const MetafileDc& dc) {
  if (dc.clipVersion == clipVersion_) return;
  clipVersion_ = dc.clipVersion;
  painter_->resetTransform();
  if (dc.clip) {
    // Setting a clip costs about the image's area.
    areaLeft_ -= imageRect_.width() * imageRect_.height();
    painter_->setClipPath(deviceToImage_.map(*dc.clip));
  } else {
    painter_->setClipping(false);
  }
}

QRectF MetafileCanvas::measuredBounds() const {
  if (!measured_) return {};
  return QRectF(QPointF(left_, top_), QPointF(right_, bottom_));
}
