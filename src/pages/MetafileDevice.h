#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "pages/MetafileCanvas.h"
#include "pages/MetafileDrawState.h"

// Raster operations the drawing tells apart.
inline constexpr quint32 kRopSrcCopy = 0x00CC0020;
inline constexpr quint32 kRopSrcAnd = 0x008800C6;
inline constexpr quint32 kRopSrcPaint = 0x00EE0086;
inline constexpr quint32 kRopSrcInvert = 0x00660046;
inline constexpr quint32 kRopPatCopy = 0x00F00021;
inline constexpr quint32 kRopBlackness = 0x00000042;
inline constexpr quint32 kRopWhiteness = 0x00FF0062;

// Text options (ExtTextOut).
inline constexpr quint32 kEtoOpaque = 0x2;
inline constexpr quint32 kEtoClipped = 0x4;
inline constexpr quint32 kEtoGlyphIndex = 0x10;
inline constexpr quint32 kEtoPdy = 0x2000;

// A bitmap a record draws.
struct MetafileBitmap {
  QByteArray dib;                 // header, palette and pixels; left empty by a measuring walk
  QRectF source;                  // pixels of the bitmap; an empty one takes all of it
  bool sourceFromBottom = false;  // counted from the last row, as the DIB records count
  quint32 rop = kRopSrcCopy;
  int constantAlpha = 255;
  bool pixelAlpha = false;            // premultiplied alpha in 32-bit pixels (AlphaBlend)
  std::optional<QColor> transparent;  // the colour left out (TransparentBlt)
};

// The graphics operations of both metafile kinds, in logical units, on the state and the canvas:
// the record readers say what to draw, this draws it as the Windows graphics interface would.
class MetafileDevice {
 public:
  // `pixelBudget` pays for the bitmaps decoded; none while measuring.
  MetafileDevice(MetafileDrawState& state, MetafileCanvas& canvas, qint64* pixelBudget)
      : state_(state), canvas_(canvas), pixelBudget_(pixelBudget) {}

  MetafileDrawState& state() { return state_; }
  MetafileCanvas& canvas() { return canvas_; }
  // A pattern brush's bitmap; null while measuring.
  QImage pattern(QByteArrayView dib);

  // What a measuring walk learns at the first drawing record: the device rectangle that the
  // picture's window (or the placeable header's bounds) covers then.
  void setPlaceableBounds(const QRectF& logical) { placeable_ = logical; }
  void setFrameKnown() { frameKnown_ = true; }
  std::optional<QRectF> firstFrame() const { return firstFrame_; }
  // A measuring walk that knows the frame and has met a vector drawing need go no further.
  bool surveyDone() const;

  void moveTo(QPointF point);
  void lineTo(QPointF point);
  // From the current position when `fromCurrent` (PolylineTo, PolyBezierTo), which then moves.
  void polyline(const QPolygonF& points, bool fromCurrent);
  void polyBezier(const QPolygonF& points, bool fromCurrent);
  void polyPolyline(const std::vector<QPolygonF>& lines);
  void polygons(const std::vector<QPolygonF>& polygons);
  void polyDraw(const QPolygonF& points, QByteArrayView types);
  void rectangle(const QRectF& box);
  void roundRect(const QRectF& box, QSizeF corner);
  void ellipse(const QRectF& box);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
  void angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
  void setPixel(QPointF point, QColor colour);
  void patBlt(const QRectF& box, quint32 rop);
  void bitmap(const QRectF& target, const MetafileBitmap& bitmap);
  // `advances`: logical units from each UTF-16 unit to the next; empty for the font's own.
  void text(QPointF at, const QString& text, const std::vector<double>& advances, quint32 options,
            const std::optional<QRectF>& rect);

  void beginPath();
  void endPath() { state_.pathOpen = false; }
  void closeFigure();
  void abortPath();
  void fillPath();
  void strokePath();
  void strokeAndFillPath();
  void selectClipPath(int mode);

  void intersectClipRect(const QRectF& box);
  void excludeClipRect(const QRectF& box);
  void selectClipRegion(const std::vector<QRectF>& deviceRects, int mode);

  // Text bytes in the font's character set as Unicode, each byte's advance given to the
  // character it ends; symbol fonts' bytes as the characters they show.
  static QString DecodeText(QByteArrayView bytes, const MetafileFont& font,
                            const std::vector<double>& byteAdvances, std::vector<double>& advances);
  // UTF-16 text, with an advance per unit; a symbol font's characters as the characters they
  // show.
  static QString ShownText(const QString& text, const MetafileFont& font,
                           std::vector<double>& advances);

 private:
  // Draws a shape given in logical units, or adds it to the path being recorded.
  void drawShape(const QPainterPath& logical, bool fill, bool stroke, bool continuesFigure);
  void paintDevicePath(const QPainterPath& device, bool fill, bool stroke);
  void paintPath(const QPainterPath& shape, const QTransform& toImage, const QPen& pen,
                 const QBrush& brush);
  // Fills with the colour, or without one with the selected brush.
  void fillWith(const QPainterPath& logical, const std::optional<QColor>& colour);
  QPen qtPen(const QTransform& logicalToImage, const QTransform& painterTransform) const;
  QBrush qtBrush(const QTransform& painterTransform) const;
  QImage decode(const MetafileBitmap& bitmap);
  void combineClip(const QPainterPath& area, int mode);
  void noteDrawing();

  MetafileDrawState& state_;
  MetafileCanvas& canvas_;
  qint64* pixelBudget_;
  std::optional<QRectF> placeable_;
  std::optional<QRectF> firstFrame_;
  bool frameKnown_ = false;
  bool drawingSeen_ = false;
};
