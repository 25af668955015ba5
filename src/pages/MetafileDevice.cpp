/*
 * Turns graphics calls into painter work. Shape methods build a QPainterPath in logical units and
 * hand it to drawShape, which either adds it to the open path in device units or paints it through
 * paintPath and the canvas. A recorded path waits in state_.path until a fill, stroke or clip call
 * takes it out and leaves it empty. Mappings chain from logical to device to image units, and pens
 * and brushes are built at painting time from the selected objects. Painting code calls
 * noteDrawing first, because the first drawing fixes the frame that a measuring run reports.
 */
#include "pages/MetafileDevice.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "pages/MetafileGeometry.h"
#include "pages/RtfPicture.h"

namespace {
constexpr double kMaxPenPixels = 8192;

// Relies on Qt numbering its line hatches consecutively from HorPattern to DiagCrossPattern.
bool isHatch(Qt::BrushStyle style) {
  return style >= Qt::HorPattern && style <= Qt::DiagCrossPattern;
}

// The angle of a point's direction from the ellipse's centre, as QPainterPath::arcTo counts.
double ellipseAngle(const QRectF& box, QPointF point) {
  // Dividing by the half axes gives the angle arcTo expects on a stretched ellipse, and y is
  // negated because it grows downwards. In a box 200 wide and 100 high, a point 100 right of and
  // 50 above the centre gives atan2(1, 1), 45 degrees, not the 26.6 of its true direction.
  const QPointF d = point - box.center();
  if (d.isNull()) return 0;
  return qRadiansToDegrees(std::atan2(-d.y() / (box.height() / 2), d.x() / (box.width() / 2)));
}
}  // namespace

// When the first drawing gave no frame, the walk must run to the end, since the bounds of what is
// drawn are then the only frame left.
bool MetafileDevice::surveyDone() const {
  return canvas_.measuring() && canvas_.drewVectors() &&
         (frameKnown_ || (drawingSeen_ && firstFrame_));
}

// Only the first call has an effect: drawingSeen_ is set even when no frame can be worked out, so
// later window changes can't alter the result.
void MetafileDevice::noteDrawing() {
  if (drawingSeen_) return;
  drawingSeen_ = true;
  if (!canvas_.measuring() || frameKnown_) return;
  const MetafileDc& dc = state_.dc;
  // The world transform is left out on purpose: the frame is the window as the page mapping places
  // it.
  const QTransform page = state_.pageToDevice();
  if (dc.windowSet && (dc.mapMode == kMmIsotropic || dc.mapMode == kMmAnisotropic))
    firstFrame_ = page.mapRect(QRectF(dc.windowOrg, dc.windowExt));
  else if (placeable_)
    firstFrame_ = page.mapRect(*placeable_);
}

// Takes two mappings because the shape may already be in device units: logicalToImage turns the
// pen's width into pixels, painterTransform turns those pixels into the units the painter scales.
// A width of 20 at scale 0.5 is 10 pixels; under a painter scale of 0.25 the pen gets 40, which
// comes out as 10 pixels again.
QPen MetafileDevice::qtPen(const QTransform& logicalToImage,
                           const QTransform& painterTransform) const {
  const MetafilePen& p = state_.dc.pen;
  if (p.style == Qt::NoPen) return QPen(Qt::NoPen);
  QPen pen(p.colour);
  pen.setStyle(p.style);
  pen.setCapStyle(p.cap);
  pen.setJoinStyle(p.join);
  pen.setMiterLimit(10);  // the graphics interface's default
  const double pixels = p.cosmetic ? 0 : std::abs(p.width) * MetafileScale(logicalToImage);
  // Only pens made as geometric ones keep their dashes when wider than a pixel.
  if (!p.geometric && pixels > 1) pen.setStyle(Qt::SolidLine);
  // Written as a negation so that a width that is not a number also takes the one-pixel branch.
  if (!(pixels > 1)) {
    // The graphics interface draws no line thinner than a pixel.
    pen.setCosmetic(true);
    // A cosmetic pen ignores the painter's transform, so this 1 is an image pixel.
    pen.setWidthF(1);
  } else {
    pen.setWidthF(std::min(pixels, kMaxPenPixels) / MetafileScale(painterTransform));
  }
  return pen;
}

QBrush MetafileDevice::qtBrush(const QTransform& painterTransform) const {
  const MetafileBrush& b = state_.dc.brush;
  if (b.style == Qt::NoBrush) return QBrush();
  // A texture brush without an image, as pattern() leaves it while measuring, falls back to its
  // plain colour.
  QBrush brush = b.style != Qt::TexturePattern ? QBrush(b.colour, b.style)
                 : b.pattern.isNull()          ? QBrush(b.colour)
                                               : QBrush(b.pattern);
  // Hatches and patterns repeat in device pixels, whatever the mapping.
  if (brush.style() != Qt::SolidPattern) brush.setTransform(painterTransform.inverted());
  return brush;
}

// While a path is open, `fill` and `stroke` are ignored: the shape is mapped at once, so later
// mapping changes don't move it, and the call that ends up using the path decides how to paint it.
void MetafileDevice::drawShape(const QPainterPath& logical, bool fill, bool stroke,
                               bool continuesFigure) {
  if (logical.isEmpty()) return;
  if (state_.pathOpen) {
    const QPainterPath device = state_.logicalToDevice().map(logical);
    // Joining keeps successive LineTo calls in one figure, which closeFigure can then close as a
    // whole; addPath would start a new figure with each.
    if (continuesFigure && !state_.path.isEmpty())
      state_.path.connectPath(device);
    else
      state_.path.addPath(device);
    return;
  }
  noteDrawing();
  const QTransform toImage = state_.logicalToDevice() * canvas_.deviceToImage();
  if (!MetafileUsable(toImage)) return;
  const QPen pen = stroke ? qtPen(toImage, toImage) : QPen(Qt::NoPen);
  const QBrush brush = fill ? qtBrush(toImage) : QBrush();
  paintPath(logical, toImage, pen, brush);
}

// The shape was mapped to device units when recorded, so only deviceToImage is applied to it, but
// the pen's width is still logical and follows the mapping in force now.
void MetafileDevice::paintDevicePath(const QPainterPath& device, bool fill, bool stroke) {
  noteDrawing();
  const QTransform& toImage = canvas_.deviceToImage();
  const QTransform logicalToImage = state_.logicalToDevice() * toImage;
  if (!MetafileUsable(toImage) || !MetafileUsable(logicalToImage)) return;
  const QPen pen = stroke ? qtPen(logicalToImage, toImage) : QPen(Qt::NoPen);
  const QBrush brush = fill ? qtBrush(toImage) : QBrush();
  paintPath(device, toImage, pen, brush);
}

void MetafileDevice::paintPath(const QPainterPath& shape, const QTransform& toImage,
                               const QPen& pen, const QBrush& brush) {
  if (shape.isEmpty() || (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)) return;
  const MetafileDc& dc = state_.dc;
  QPainterPath path = shape;
  path.setFillRule(dc.fillRule);
  const bool hatchBackground = dc.opaqueBackground && isHatch(brush.style());
  // Half the line lies outside the outline, so the bounds grow by that much in image pixels: a
  // width of 40 at scale 0.25 adds 5 on each side.
  double reach = 0;
  if (pen.style() != Qt::NoPen)
    reach = pen.isCosmetic() ? 0.5 : pen.widthF() * MetafileScale(toImage) / 2;
  const QRectF bounds =
      toImage.mapRect(path.controlPointRect()).adjusted(-reach, -reach, reach, reach);
  canvas_.paint(MetafileCanvas::Kind::Vectors, bounds, dc, [&](QPainter& painter) {
    painter.setTransform(toImage);
    // Qt leaves the gaps between hatch lines unpainted, so the background has to go down before
    // the hatch is drawn over it.
    if (hatchBackground) painter.fillPath(path, dc.backgroundColour);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPath(path);
  });
}

void MetafileDevice::fillWith(const QPainterPath& logical, const std::optional<QColor>& colour) {
  if (state_.pathOpen) return;
  noteDrawing();
  const QTransform toImage = state_.logicalToDevice() * canvas_.deviceToImage();
  if (!MetafileUsable(toImage)) return;
  paintPath(logical, toImage, QPen(Qt::NoPen), colour ? QBrush(*colour) : qtBrush(toImage));
}

// The position is kept in logical units, while the open path needs the same point in device units.
void MetafileDevice::moveTo(QPointF point) {
  state_.dc.position = point;
  if (state_.pathOpen) state_.path.moveTo(state_.logicalToDevice().map(point));
}

void MetafileDevice::lineTo(QPointF point) {
  QPainterPath path(state_.dc.position);
  path.lineTo(point);
  state_.dc.position = point;
  drawShape(path, false, true, true);
}

// One point is enough when starting from the current position, but without it a line needs two.
// Only the first form moves the position.
void MetafileDevice::polyline(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  QPainterPath path;
  if (fromCurrent) {
    path.moveTo(state_.dc.position);
    for (const QPointF& point : points) path.lineTo(point);
    state_.dc.position = points.last();
  } else {
    if (points.size() < 2) return;
    path.addPolygon(points);
  }
  drawShape(path, false, true, fromCurrent);
}

void MetafileDevice::polyBezier(const QPolygonF& points, bool fromCurrent) {
  QPainterPath path;
  qsizetype i = 0;
  if (fromCurrent) {
    path.moveTo(state_.dc.position);
  } else {
    if (points.isEmpty()) return;
    path.moveTo(points[0]);
    i = 1;
  }
  // Points left over after the last whole group of three are ignored: 9 points without the current
  // position give a start, two curves and 2 unused points.
  for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  // With no whole curve the path holds only its starting point, so the position stays where it
  // was.
  if (fromCurrent) state_.dc.position = path.currentPosition();
  drawShape(path, false, true, fromCurrent);
}

void MetafileDevice::polyPolyline(const std::vector<QPolygonF>& lines) {
  QPainterPath path;
  for (const QPolygonF& line : lines)
    if (line.size() >= 2) path.addPolygon(line);
  drawShape(path, false, true, false);
}

// All polygons go into one path so that the fill rule works across them: under the odd-even rule,
// one inside another cuts a hole.
void MetafileDevice::polygons(const std::vector<QPolygonF>& polygons) {
  QPainterPath path;
  for (const QPolygonF& polygon : polygons) {
    if (polygon.size() < 2) continue;
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  drawShape(path, true, true, false);
}

void MetafileDevice::polyDraw(const QPolygonF& points, QByteArrayView types) {
  enum : quint8 { kClose = 1, kLineTo = 2, kBezierTo = 4, kMoveTo = 6 };
  QPainterPath path(state_.dc.position);
  for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
    // The lowest bit only marks the end of a closed figure, so it is masked off here and tested
    // after the segment is added: type 3 is a line, then a close.
    const quint8 type = quint8(types[i]) & ~kClose;
    if (type == kMoveTo) {
      path.moveTo(points[i]);
    } else if (type == kLineTo) {
      path.lineTo(points[i]);
    } else if (type == kBezierTo && i + 2 < points.size() && i + 2 < types.size()) {
      path.cubicTo(points[i], points[i + 1], points[i + 2]);
      // Must come before the close test, which then reads the flag of the curve's last point:
      // types 4, 4, 5 make one curve and close the figure.
      i += 2;
    }
    if (quint8(types[i]) & kClose) path.closeSubpath();
  }
  state_.dc.position = path.currentPosition();
  drawShape(path, false, true, true);
}

void MetafileDevice::rectangle(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  drawShape(path, true, true, false);
}

// `corner` is the full size of the corner ellipse and Qt wants radii, so 20 by 10 becomes 10 and
// 5.
void MetafileDevice::roundRect(const QRectF& box, QSizeF corner) {
  QPainterPath path;
  path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2,
                      std::abs(corner.height()) / 2);
  drawShape(path, true, true, false);
}

void MetafileDevice::ellipse(const QRectF& box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  drawShape(path, true, true, false);
}

void MetafileDevice::arc(ArcKind kind, const QRectF& rect, QPointF start, QPointF end) {
  const QRectF box = rect.normalized();
  // An empty box would make ellipseAngle divide by zero.
  if (box.isEmpty()) return;
  const double from = ellipseAngle(box, start);
  // The loops below turn the difference to the drawing direction: from 90 to 0 degrees is -90,
  // kept for clockwise arcs and made 270 for the others.
  double sweep = ellipseAngle(box, end) - from;
  // The same start and end draw the whole ellipse.
  if (state_.dc.clockwiseArcs) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  // arcTo first draws a line from the centre to the arc's start; closing the figure adds the other
  // radius.
  if (kind == ArcKind::Pie) {
    path.moveTo(box.center());
    path.arcTo(box, from, sweep);
  } else if (kind == ArcKind::ArcTo) {
    path.moveTo(state_.dc.position);
    path.arcTo(box, from, sweep);
    state_.dc.position = path.currentPosition();
  } else {
    // Moving to the arc's start first avoids a line leading into it.
    path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
  }
  const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
  if (closed) path.closeSubpath();
  drawShape(path, closed, true, kind == ArcKind::ArcTo);
}

void MetafileDevice::angleArc(QPointF centre, double radius, double startDegrees,
                              double sweepDegrees) {
  // Returns before the position is touched, so a bad angle can't spoil later drawing.
  if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)) return;
  const QRectF box(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
  QPainterPath path(state_.dc.position);
  path.arcTo(box, startDegrees, std::clamp(sweepDegrees, -3600.0, 3600.0));
  state_.dc.position = path.currentPosition();
  drawShape(path, false, true, true);
}

void MetafileDevice::setPixel(QPointF point, QColor colour) {
  if (state_.pathOpen) return;
  noteDrawing();
  const QTransform toImage = state_.logicalToDevice() * canvas_.deviceToImage();
  if (!MetafileUsable(toImage)) return;
  // Covers one image pixel whatever the mapping, centred on the mapped point: (10.5, 20.5) fills
  // from (10, 20) to (11, 21). The painter's transform is reset because this is already in image
  // units.
  const QRectF pixel(toImage.map(point) - QPointF(0.5, 0.5), QSizeF(1, 1));
  canvas_.paint(MetafileCanvas::Kind::Vectors, pixel, state_.dc, [&](QPainter& painter) {
    painter.resetTransform();
    painter.fillRect(pixel, colour);
  });
}

void MetafileDevice::patBlt(const QRectF& box, quint32 rop) {
  QPainterPath path;
  path.addRect(box.normalized());
  switch (rop) {
    case kRopPatCopy:
      return fillWith(path, std::nullopt);
    case kRopBlackness:
      return fillWith(path, QColor(Qt::black));
    case kRopWhiteness:
      return fillWith(path, QColor(Qt::white));
    default:
      // Inverting what is there means nothing on a transparent picture.
      noteDrawing();
  }
}

QImage MetafileDevice::pattern(QByteArrayView dib) {
  if (pixelBudget_ == nullptr || dib.isEmpty()) return {};
  return DecodeDib(dib, *pixelBudget_);
}

QImage MetafileDevice::decode(const MetafileBitmap& bitmap) {
  if (pixelBudget_ == nullptr || bitmap.dib.isEmpty()) return {};
  QImage image = DecodeDib(bitmap.dib, *pixelBudget_, bitmap.pixelAlpha);
  if (bitmap.transparent && !image.isNull()) {
    // Gives 4-byte pixels with colours not multiplied by alpha, which the QRgb access and the
    // comparison with the key below depend on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel matches by colour alone; a match becomes 0,
    // fully transparent.
    const QRgb key = bitmap.transparent->rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
  }
  return image;
}

void MetafileDevice::bitmap(const QRectF& target, const MetafileBitmap& bitmap) {
  if (state_.pathOpen) return;
  noteDrawing();
  // On a transparent picture, the pixels a raster operation leaves what is there unchanged are
  // transparent: white ANDed, black ORed or XORed. So a masked picture (its mask ANDed, its image
  // ORed) shows its ink on no ground, not in a box.
  MetafileBitmap shown = bitmap;
  // A colour the record itself leaves out takes precedence over the one implied by the raster
  // operation.
  if (!shown.transparent && bitmap.rop == kRopSrcAnd) shown.transparent = QColor(Qt::white);
  if (!shown.transparent && (bitmap.rop == kRopSrcPaint || bitmap.rop == kRopSrcInvert))
    shown.transparent = QColor(Qt::black);
  const QTransform toImage = state_.logicalToDevice() * canvas_.deviceToImage();
  if (!MetafileUsable(toImage)) return;
  const QRectF box = target.normalized();
  // A bitmap with pixels left out is no picture to show as it is: the metafile must be drawn
  // for them to be clear, so it counts as drawing.
  const auto kind =
      shown.transparent ? MetafileCanvas::Kind::Vectors : MetafileCanvas::Kind::Bitmap;
  canvas_.paint(kind, toImage.mapRect(box), state_.dc, [&](QPainter& painter) {
    // Decoding waits until the canvas calls back, so the pixel budget is charged only then.
    QImage image = decode(shown);
    if (image.isNull()) return;
    QRectF source = bitmap.source.normalized();
    // Turns a rectangle counted from the last row into one from the top: in an image 100 high, top
    // 10 and height 20 give a bottom of 30 and a new top of 70.
    if (bitmap.sourceFromBottom && MetafileDibBottomUp(bitmap.dib))
      source.moveTop(image.height() - source.bottom());
    // A source that reaches outside the image is replaced by the whole image, not cut to fit.
    if (source.isEmpty() || !QRectF(image.rect()).contains(source)) source = image.rect();
    // Normalizing the box lost the sign of its size, so the mirroring is done on the pixels. The
    // copy has its own origin, hence the new source rectangle.
    if (target.width() < 0 || target.height() < 0) {
      image = image.copy(source.toRect()).mirrored(target.width() < 0, target.height() < 0);
      source = image.rect();
    }
    painter.setTransform(toImage);
    painter.setOpacity(std::clamp(bitmap.constantAlpha, 0, 255) / 255.0);
    painter.drawImage(box, image, source);
    // The opacity would otherwise carry over to whatever the painter draws next.
    painter.setOpacity(1);
  });
}

// The current position need not be added: the first shape recorded brings its own starting point.
void MetafileDevice::beginPath() {
  state_.pathOpen = true;
  state_.path = QPainterPath();
}

void MetafileDevice::closeFigure() {
  if (state_.pathOpen) state_.path.closeSubpath();
}

void MetafileDevice::abortPath() {
  state_.pathOpen = false;
  state_.path = QPainterPath();
}

// Taking the path out uses it up, so a second fill or stroke paints nothing until another path is
// recorded.
void MetafileDevice::fillPath() {
  const QPainterPath path = std::exchange(state_.path, QPainterPath());
  state_.pathOpen = false;
  if (!path.isEmpty()) paintDevicePath(path, true, false);
}

void MetafileDevice::strokePath() {
  const QPainterPath path = std::exchange(state_.path, QPainterPath());
  state_.pathOpen = false;
  if (!path.isEmpty()) paintDevicePath(path, false, true);
}

void MetafileDevice::strokeAndFillPath() {
  const QPainterPath path = std::exchange(state_.path, QPainterPath());
  state_.pathOpen = false;
  if (!path.isEmpty()) paintDevicePath(path, true, true);
}

void MetafileDevice::selectClipPath(int mode) {
  QPainterPath path = std::exchange(state_.path, QPainterPath());
  state_.pathOpen = false;
  // The rule that counts is the one in force now, not the one at recording time. An empty path
  // leaves the clip as it was.
  path.setFillRule(state_.dc.fillRule);
  if (!path.isEmpty()) combineClip(path, mode);
}

void MetafileDevice::intersectClipRect(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  // Mapping a path instead of a rectangle keeps the true shape when the world transform rotates
  // it.
  combineClip(state_.logicalToDevice().map(path), kRgnAnd);
}

void MetafileDevice::excludeClipRect(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  combineClip(state_.logicalToDevice().map(path), kRgnDiff);
}

void MetafileDevice::selectClipRegion(const std::vector<QRectF>& deviceRects, int mode) {
  if (mode == kRgnCopy && deviceRects.empty()) return state_.setClip(std::nullopt);
  QPainterPath path;
  // Overlapping rectangles must add up to one region; the odd-even rule would leave holes where
  // two overlap.
  path.setFillRule(Qt::WindingFill);
  for (const QRectF& rect : deviceRects) path.addRect(rect.normalized());
  combineClip(path, mode);
}

void MetafileDevice::combineClip(const QPainterPath& area, int mode) {
  // Combining outlines costs with their size; it is paid for like points drawn.
  constexpr qint64 kCostPerElement = 8;
  // No clip counts as 5 elements, the size of a rectangle's path, so a rectangle combined with no
  // clip costs 8 * (5 + 5) = 80 points. When the canvas refuses the cost, the clip stays
  // unchanged.
  const qint64 current = state_.dc.clip ? state_.dc.clip->elementCount() : 5;
  if (canvas_.takePoints(kCostPerElement * (current + area.elementCount())))
    state_.combineClip(area, mode);
}
