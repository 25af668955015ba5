/*
 * Plays an enhanced metafile, record by record, onto a MetafileDevice. PlayEmfRecords walks the
 * file and hands each record but the header to a single EmfPlayer, whose play() switches on the
 * record's type and either changes the drawing state or asks the device to draw. The state is the
 * device's own, held by reference, so a colour, mapping or object set by one record acts on the
 * drawing records that follow. The walk ends when the records run out, the device's survey is
 * done, a record overruns, or the canvas has stopped.
 */
#include <cmath>

#include "pages/MetafilePlayers.h"

// The records of enhanced metafiles (EMF), as Word and the drawing programs since Windows 95
// write them. Fields are 32-bit, at fixed places after the record's type and size.

namespace {
// The values matter beyond naming the records: the 16-bit point records 85 to 91 stand in the same
// order as their 32-bit forms 2 to 8, and play() turns one into the other by subtracting the
// constant distance of 83.
enum : quint32 {
  kHeader = 1,
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12,
  kSetPixelV = 15,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kScaleViewportExtEx = 31,
  kScaleWindowExtEx = 32,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kAngleArc = 41,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kCreatePalette = 49,
  kLineTo = 54,
  kArcTo = 55,
  kPolyDraw = 56,
  kSetArcDirection = 57,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kSelectClipPath = 67,
  kAbortPath = 68,
  kExtSelectClipRgn = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kSetDiBitsToDevice = 80,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kPolyDraw16 = 92,
  kCreateMonoBrush = 93,
  kCreateDibPatternBrushPt = 94,
  kExtCreatePen = 95,
  kAlphaBlend = 114,
  kTransparentBlt = 116,
};

// Set in the index of a select record when it names a stock object instead of one the file
// created; the remaining bits are then the stock number, so 0x80000007 selects stock object 7.
constexpr quint32 kStockObject = 0x80000000u;

// All offsets in this class count from the start of the record: the type is at 0, the size at 4,
// and the first field at 8.
class EmfPlayer {
 public:
  // Both members are references, so the device must outlive the player.
  explicit EmfPlayer(MetafileDevice& device) : device_(device), state_(device.state()) {}
  void play(MetafileRecord& record);

 private:
  // Signed on purpose: a negative extent turns an axis round, and its sign has to reach the state
  // and the device.
  QSizeF size32(qint64 at) { return QSizeF(r_->i32(at), r_->i32(at + 4)); }
  QSizeF scaled(QSizeF ext);
  std::optional<QTransform> transform(qint64 at);
  void modifyWorld();
  void createPen(bool extended);
  void createBrush();
  void createPatternBrush();
  void createFont();
  QPolygonF points(qint64 at, qint64 count, bool small);
  void poly(quint32 type, bool small);
  void polyPoly(quint32 type, bool small);
  void polyDraw(bool small);
  void clipRegion();
  void textOut(bool wide);
  // A bitmap record: its BITMAPINFO and bits named at `infoAt` (offsets and sizes).
  void bitmap(qint64 infoAt, const QRectF& target, MetafileBitmap bitmap);

  MetafileDevice& device_;
  MetafileDrawState& state_;
  // The record being played, owned by the caller. It is set at the start of play(), and the
  // helpers may run only from there.
  MetafileRecord* r_ = nullptr;
};

// r_ is set before the switch because the helpers read their fields through it. Cases either act
// on the state at once or pass the record's fields to the device, which draws with the state as it
// stands at that moment.
void EmfPlayer::play(MetafileRecord& record) {
  r_ = &record;
  MetafileRecord& r = record;
  MetafileDc& dc = state_.dc;
  using Arc = MetafileDevice::ArcKind;
  switch (record.type()) {
    case kPolyBezier:
    case kPolygon:
    case kPolyline:
    case kPolyBezierTo:
    case kPolylineTo:
      return poly(r.type(), false);
    case kPolyBezier16:
    case kPolygon16:
    case kPolyline16:
    case kPolyBezierTo16:
    case kPolylineTo16:
      // Brings the type down to its 32-bit form, so poly() needs one switch: 86 - 83 gives 3, a
      // polygon. The flag keeps the fact that the points are 16-bit.
      return poly(r.type() - (kPolyBezier16 - kPolyBezier), true);
    case kPolyPolyline:
    case kPolyPolygon:
      return polyPoly(r.type(), false);
    case kPolyPolyline16:
    case kPolyPolygon16:
      return polyPoly(r.type() - (kPolyPolyline16 - kPolyPolyline), true);
    case kPolyDraw:
      return polyDraw(false);
    case kPolyDraw16:
      return polyDraw(true);
    case kSetWindowExtEx:
      return state_.setWindowExt(size32(8));
    case kSetWindowOrgEx:
      dc.windowOrg = r.point32(8);
      return;
    case kSetViewportExtEx:
      return state_.setViewportExt(size32(8));
    case kSetViewportOrgEx:
      dc.viewportOrg = r.point32(8);
      return;
    case kScaleViewportExtEx:
      // Scaling works on the extent in force and then takes the same route as a plain set, so
      // whatever setViewportExt enforces holds here too.
      return state_.setViewportExt(scaled(dc.viewportExt));
    case kScaleWindowExtEx:
      return state_.setWindowExt(scaled(dc.windowExt));
    case kSetMapMode:
      // A mode outside 1 to 8 is ignored and the one in force stays.
      if (const quint32 mode = r.u32(8); mode >= 1 && mode <= 8) dc.mapMode = int(mode);
      return;
    case kSetBkMode:
      // 2 is OPAQUE; any other value counts as transparent.
      dc.opaqueBackground = r.u32(8) == 2;
      return;
    case kSetPolyFillMode:
      // 2 is WINDING; any other value falls back to the alternate rule.
      dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
      return;
    case kSetTextAlign:
      dc.textAlign = r.u32(8);
      return;
    case kSetTextColor:
      dc.textColour = MetafileColour(r.u32(8));
      return;
    case kSetBkColor:
      dc.backgroundColour = MetafileColour(r.u32(8));
      return;
    case kSetArcDirection:
      dc.clockwiseArcs = r.u32(8) == 2;
      return;
    case kSaveDc:
      return state_.save();
    case kRestoreDc:
      return state_.restore(r.i32(8));
    case kSetWorldTransform:
      // A matrix with a NaN or an infinity in it leaves the old one in place.
      if (const auto world = transform(8)) dc.world = *world;
      return;
    case kModifyWorldTransform:
      return modifyWorld();
    case kSelectObject:
      if (const quint32 index = r.u32(8); index & kStockObject)
        state_.selectStockObject(index & ~kStockObject);
      else
        state_.selectObject(index);
      return;
    case kDeleteObject:
      return state_.deleteObject(r.u32(8));
    case kCreatePen:
      return createPen(false);
    case kExtCreatePen:
      return createPen(true);
    case kCreateBrushIndirect:
      return createBrush();
    case kCreateDibPatternBrushPt:
    case kCreateMonoBrush:
      return createPatternBrush();
    case kExtCreateFontIndirectW:
      return createFont();
    // No colours are read from the palette, but it is entered under its index as an object of kind
    // Other, so that a later select or delete of that index has something to refer to.
    case kCreatePalette: {
      MetafileObject palette;
      palette.kind = MetafileObject::Kind::Other;
      return state_.setObject(r.u32(8), palette);
    }
    case kSetPixelV:
      return device_.setPixel(r.point32(8), MetafileColour(r.u32(16)));
    case kMoveToEx:
      return device_.moveTo(r.point32(8));
    case kLineTo:
      return device_.lineTo(r.point32(8));
    case kRectangle:
      return device_.rectangle(r.rect32(8));
    case kEllipse:
      return device_.ellipse(r.rect32(8));
    case kRoundRect:
      // The box takes the bytes 8 to 23, the size of the corner ellipse follows at 24.
      return device_.roundRect(r.rect32(8), size32(24));
    case kArc:
      // The bounding box, then the points that fix the start and the end of the arc; the four arc
      // records share this layout and differ in the kind alone.
      return device_.arc(Arc::Arc, r.rect32(8), r.point32(24), r.point32(32));
    case kArcTo:
      return device_.arc(Arc::ArcTo, r.rect32(8), r.point32(24), r.point32(32));
    case kChord:
      return device_.arc(Arc::Chord, r.rect32(8), r.point32(24), r.point32(32));
    case kPie:
      return device_.arc(Arc::Pie, r.rect32(8), r.point32(24), r.point32(32));
    case kAngleArc:
      // Centre, radius, then the start and sweep angles as floats.
      return device_.angleArc(r.point32(8), r.u32(16), r.f32(20), r.f32(24));
    case kBeginPath:
      return device_.beginPath();
    case kEndPath:
      return device_.endPath();
    case kCloseFigure:
      return device_.closeFigure();
    case kAbortPath:
      return device_.abortPath();
    case kFillPath:
      return device_.fillPath();
    case kStrokePath:
      return device_.strokePath();
    case kStrokeAndFillPath:
      return device_.strokeAndFillPath();
    case kSelectClipPath:
      return device_.selectClipPath(int(r.u32(8)));
    case kIntersectClipRect:
      return device_.intersectClipRect(r.rect32(8));
    case kExcludeClipRect:
      return device_.excludeClipRect(r.rect32(8));
    case kExtSelectClipRgn:
      return clipRegion();
    case kExtTextOutA:
      return textOut(false);
    case kExtTextOutW:
      return textOut(true);
    case kBitBlt:
    case kStretchBlt: {
      // x, y, width, height of the target; the source's size only when it stretches.
      const QRectF target(r.point32(24), size32(32));
      MetafileBitmap bitmap;
      bitmap.rop = r.u32(40);
      // The source size at 100 belongs to the stretching record. A plain BitBlt has no such field,
      // and reading it there would take whatever follows or run past the end.
      const QSizeF sourceSize = r.type() == kStretchBlt ? size32(100) : target.size();
      bitmap.source = QRectF(r.point32(44), sourceSize);
      // No bitmap: the brush fills the target.
      if (r.u32(88) == 0) return device_.patBlt(target, bitmap.rop);
      // 84 is where the four fields stand that bitmap() reads: offset and size of the header, then
      // offset and size of the bits.
      return this->bitmap(84, target, bitmap);
    }
    case kStretchDiBits: {
      MetafileBitmap bitmap;
      bitmap.source = QRectF(r.point32(32), size32(40));
      // The source rectangle of these records counts its y from the bottom row of the bitmap,
      // unlike that of the blt records above.
      bitmap.sourceFromBottom = true;
      bitmap.rop = r.u32(68);
      return this->bitmap(48, QRectF(r.point32(24), size32(72)), bitmap);
    }
    case kSetDiBitsToDevice: {
      MetafileBitmap bitmap;
      bitmap.source = QRectF(r.point32(32), size32(40));
      bitmap.sourceFromBottom = true;
      // There is no stretching here, so the size at 40 serves for the target as well as the
      // source. The record has no raster operation either, and the bitmap keeps its default.
      return this->bitmap(48, QRectF(r.point32(24), size32(40)), bitmap);
    }
    case kAlphaBlend:
    case kTransparentBlt: {
      MetafileBitmap bitmap;
      bitmap.source = QRectF(r.point32(44), size32(100));
      // The four bytes at 40 mean different things in the two records: a blend function, with the
      // constant alpha in its third byte and the format flags in its fourth, or the colour to be
      // left out.
      if (r.type() == kAlphaBlend) {
        bitmap.constantAlpha = r.u8(42);
        bitmap.pixelAlpha = (r.u8(43) & 1) != 0;  // AC_SRC_ALPHA
      } else {
        bitmap.transparent = MetafileColour(r.u32(40));
      }
      return this->bitmap(84, QRectF(r.point32(24), size32(32)), bitmap);
    }
    // Types without a case draw nothing and change nothing; the walk goes on with the next record.
    default:
      return;
  }
}

// Multiplies each extent by its own fraction: 1000 x 800 with 1/2 and 3/4 becomes 500 x 600. The
// product is formed in floating point, so large numerators do not overflow. One zero denominator
// leaves both extents as they were.
QSizeF EmfPlayer::scaled(QSizeF ext) {
  const qint32 xNumerator = r_->i32(8), xDenominator = r_->i32(12);
  const qint32 yNumerator = r_->i32(16), yDenominator = r_->i32(20);
  if (xDenominator == 0 || yDenominator == 0) return ext;
  return QSizeF(ext.width() * xNumerator / xDenominator, ext.height() * yNumerator / yDenominator);
}

// Reads six floats in the order in which QTransform takes them: the 2 x 2 part by rows, then the
// translation. One value that is not finite makes the whole matrix empty, and callers then keep
// what they have.
std::optional<QTransform> EmfPlayer::transform(qint64 at) {
  double m[6];
  for (int i = 0; i < 6; ++i) {
    m[i] = r_->f32(at + 4 * i);
    if (!std::isfinite(m[i])) return std::nullopt;
  }
  return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The matrix is at 8 to 31 and the mode after it. Resetting to identity does not look at the
// matrix, so it works even when the floats are unusable.
void EmfPlayer::modifyWorld() {
  const std::optional<QTransform> change = transform(8);
  QTransform& world = state_.dc.world;
  switch (r_->u32(32)) {
    case 1:  // MWT_IDENTITY
      world.reset();
      return;
    case 2:  // MWT_LEFTMULTIPLY: the change first, then what was there
      // QTransform applies the left operand first, so the order is the whole difference between
      // modes 2 and 3. With a world that moves by 10 and a change that doubles, x = 3 becomes 16
      // here and 26 in mode 3.
      if (change) world = *change * world;
      return;
    case 3:  // MWT_RIGHTMULTIPLY
      if (change) world = world * *change;
      return;
    case 4:  // MWT_SET
      if (change) world = *change;
      return;
    default:
      return;
  }
}

// Both pen records end up in the same object under the index at 8, but their fields lie at
// different places. The simple pen's width is a point of which x alone counts; its sign is dropped
// after the conversion to double, where even the lowest 32-bit value has a positive counterpart.
void EmfPlayer::createPen(bool extended) {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Pen;
  if (!extended) {
    object.pen =
        MetafileLogPen(r_->u32(12), std::abs(double(r_->i32(16))), MetafileColour(r_->u32(24)));
  } else {
    const quint32 style = r_->u32(28);
    object.pen = MetafileLogPen(style, r_->u32(32), MetafileColour(r_->u32(40)));
    // The pen's type sits in bits 16 to 19 of the style; zero there means cosmetic, and anything
    // else is treated as geometric.
    object.pen.cosmetic = (style & 0xF0000) == 0;  // PS_COSMETIC: one pixel
    object.pen.geometric = !object.pen.cosmetic;
    if (r_->u32(36) == 1) object.pen.style = Qt::NoPen;  // drawn with a hollow brush
  }
  state_.setObject(r_->u32(8), object);
}

// The index comes first, then style, colour and hatch.
void EmfPlayer::createBrush() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Brush;
  object.brush = MetafileLogBrush(r_->u32(12), MetafileColour(r_->u32(16)), r_->u32(20));
  state_.setObject(r_->u32(8), object);
}

// Serves the DIB and the monochrome pattern brush, whose records have the same layout. When the
// header or the bits do not lie inside the record, no object is created and the index keeps what
// it had.
void EmfPlayer::createPatternBrush() {
  const quint32 infoAt = r_->u32(16), infoSize = r_->u32(20);
  const quint32 bitsAt = r_->u32(24), bitsSize = r_->u32(28);
  if (!r_->holds(infoAt, infoSize, 1) || !r_->holds(bitsAt, bitsSize, 1)) return;
  MetafileObject object;
  object.kind = MetafileObject::Kind::Brush;
  object.brush.style = Qt::TexturePattern;
  object.brush.colour = QColor(128, 128, 128);
  // A measuring walk paints nothing, so it is spared the copying and decoding; the brush still
  // gets its style and grey colour and is entered under its index.
  if (!device_.canvas().measuring()) {
    // Header and bits may lie apart in the record. Joined in this order they form one packed DIB.
    QByteArray dib = r_->bytes(infoAt, infoSize).toByteArray();
    dib.append(r_->bytes(bitsAt, bitsSize));
    object.brush.pattern = device_.pattern(dib);
  }
  state_.setObject(r_->u32(8), object);
}

// The font description starts at 12, so its face name begins at 40. The orientation at 24 is
// skipped.
void EmfPlayer::createFont() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Font;
  MetafileFont& font = object.font;
  font.height = r_->i32(12);
  font.width = r_->i32(16);
  font.escapement = r_->i32(20);
  font.weight = r_->i32(28);
  font.italic = r_->u8(32) != 0;
  font.underline = r_->u8(33) != 0;
  font.strikeOut = r_->u8(34) != 0;
  font.charset = r_->u8(35);
  // Up to 32 UTF-16 units, ended by a zero unless they fill the field.
  for (qint64 at = 40; at + 2 <= std::min<qint64>(r_->size(), 40 + 64); at += 2) {
    const quint16 unit = r_->u16(at);
    if (unit == 0) break;
    font.face += QChar(unit);
  }
  font.face = font.face.trimmed();
  state_.setObject(r_->u32(8), object);
}

// The record must hold the points and the canvas must grant them before memory is reserved, so a
// huge count costs nothing. The result is empty on refusal but also for a count of 0; callers
// therefore look at overrun() and stopped(), not at the size.
QPolygonF EmfPlayer::points(qint64 at, qint64 count, bool small) {
  const qint64 size = small ? 4 : 8;
  if (!r_->holds(at, count, size) || !device_.canvas().takePoints(count)) return {};
  QPolygonF polygon;
  polygon.reserve(count);
  for (qint64 i = 0; i < count; ++i)
    polygon.append(small ? QPointF(r_->i16(at + 4 * i), r_->i16(at + 4 * i + 2))
                         : r_->point32(at + 8 * i));
  return polygon;
}

// Expects the type in its 32-bit form. The last flag of the device calls tells the records that
// continue from the current position from those that begin at their own first point.
void EmfPlayer::poly(quint32 type, bool small) {
  // Bounds (16 bytes), a count, the points.
  const QPolygonF points = this->points(28, r_->u32(24), small);
  if (r_->overrun() || device_.canvas().stopped()) return;
  switch (type) {
    case kPolyBezier:
      return device_.polyBezier(points, false);
    case kPolyBezierTo:
      return device_.polyBezier(points, true);
    case kPolygon:
      return device_.polygons({points});
    case kPolyline:
      return device_.polyline(points, false);
    default:
      return device_.polyline(points, true);
  }
}

// With 2 figures of 4 and 3 points, the counts are at 32 and 36 and the points start at 40. In
// 16-bit form the second figure's points then begin at 40 + 4 * 4 = 56.
void EmfPlayer::polyPoly(quint32 type, bool small) {
  // Bounds, the number of figures, the number of points in all, each figure's count, the points.
  const qint64 figures = r_->u32(24);
  const qint64 total = r_->u32(28);
  // Bounds the number of figures by the record's size, which also bounds the reserve below.
  if (!r_->holds(32, figures, 4)) return;
  const qint64 pointsAt = 32 + 4 * figures;
  if (!r_->holds(pointsAt, total, small ? 4 : 8)) return;
  std::vector<QPolygonF> shapes;
  shapes.reserve(size_t(figures));
  qint64 used = 0;
  for (qint64 i = 0; i < figures; ++i) {
    const qint64 count = r_->u32(32 + 4 * i);
    // Keeps each figure inside the block of points checked above: with 7 points in all and 4 used,
    // a count of 3 passes and 4 does not. Points left over after the last figure are ignored.
    if (count > total - used) {
      r_->setOverrun();  // the figures' counts add up to more points than there are
      return;
    }
    shapes.push_back(points(pointsAt + used * (small ? 4 : 8), count, small));
    // The budget may run out at any figure; nothing is drawn then, not even the figures already
    // gathered.
    if (device_.canvas().stopped()) return;
    used += count;
  }
  if (type == kPolyPolygon)
    device_.polygons(shapes);
  else
    device_.polyPolyline(shapes);
}

void EmfPlayer::polyDraw(bool small) {
  const qint64 count = r_->u32(24);
  const QPolygonF points = this->points(28, count, small);
  // One type byte per point follows directly after the points: three 16-bit points fill 28 to 39,
  // and their types 40 to 42.
  const QByteArrayView types = r_->bytes(28 + count * (small ? 4 : 8), count);
  if (!r_->overrun() && !device_.canvas().stopped()) device_.polyDraw(points, types);
}

// A data size of 0 means there is no region; the empty list still goes to the device with the
// mode, which decides what becomes of the clip.
void EmfPlayer::clipRegion() {
  const quint32 dataSize = r_->u32(8);
  const int mode = int(r_->u32(12));
  std::vector<QRectF> rects;
  if (dataSize != 0) {
    // A region header (32 bytes: its size, type, count, ...) and the rectangles, device units.
    const qint64 count = r_->u32(24);
    // The rectangles start after the region header at 16 to 47. Each is charged as four points,
    // its corners, before memory is reserved.
    if (!r_->holds(48, count, 16) || !device_.canvas().takePoints(count * 4)) return;
    rects.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) rects.push_back(r_->rect32(48 + 16 * i));
  }
  device_.selectClipRegion(rects, mode);
}

// The offsets of characters and advances are taken from the record, so each block is checked
// before it is read. An advance offset of 0 means that the file gives none, and the vector stays
// empty.
void EmfPlayer::textOut(bool wide) {
  // Bounds, graphics mode, two scales, then the text: reference point, count, offset of the
  // characters, options, rectangle, offset of the advances.
  const QPointF at = r_->point32(36);
  const qint64 count = r_->u32(44);
  const quint32 textAt = r_->u32(48);
  const quint32 options = r_->u32(52);
  const QRectF rect = r_->rect32(56);
  const quint32 advancesAt = r_->u32(72);
  if (!r_->holds(textAt, count, wide ? 2 : 1)) return;
  std::vector<double> advances;
  if (advancesAt != 0) {
    // With ETO_PDY each advance is an x and a y; the y ones are left out.
    const qint64 step = (options & kEtoPdy) ? 8 : 4;
    if (!r_->holds(advancesAt, count, step)) return;
    advances.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) advances.push_back(r_->i32(advancesAt + step * i));
  }
  QString text;
  const MetafileFont& font = state_.dc.font;
  if (wide) {
    text.reserve(count);
    for (qint64 i = 0; i < count; ++i) text += QChar(r_->u16(textAt + 2 * i));
    text = MetafileDevice::ShownText(text, font, advances);
  } else {
    // The file gives one advance per byte, but in a multi-byte character set two bytes can make
    // one character. The byte advances are moved aside so that DecodeText can put those of the
    // decoded text into the same variable.
    const std::vector<double> byteAdvances = std::move(advances);
    text = MetafileDevice::DecodeText(r_->bytes(textAt, count), font, byteAdvances, advances);
  }
  std::optional<QRectF> box;
  // The rectangle has a meaning only when it is to be filled or to clip; otherwise the device gets
  // no box.
  if (options & (kEtoOpaque | kEtoClipped)) box = rect;
  device_.text(at, text, advances, options, box);
}

// The bitmap comes by value, already holding its source and options, and gets its data here. The
// bounds check runs in a measuring walk too, so both walks leave out the same records; measuring
// then passes an empty dib, since the target is enough for the extent.
void EmfPlayer::bitmap(qint64 infoAt, const QRectF& target, MetafileBitmap bitmap) {
  const quint32 headerAt = r_->u32(infoAt), headerSize = r_->u32(infoAt + 4);
  const quint32 bitsAt = r_->u32(infoAt + 8), bitsSize = r_->u32(infoAt + 12);
  if (!r_->holds(headerAt, headerSize, 1) || !r_->holds(bitsAt, bitsSize, 1)) return;
  if (!device_.canvas().measuring()) {
    bitmap.dib = r_->bytes(headerAt, headerSize).toByteArray();
    bitmap.dib.append(r_->bytes(bitsAt, bitsSize));
  }
  device_.bitmap(target, bitmap);
}
}  // namespace

// Used for measuring and for painting alike; the device's canvas makes the difference.
void PlayEmfRecords(QByteArrayView file, MetafileDevice& device) {
  MetafileRecords records(MetafileRecords::Format::Enhanced, file, 0);
  MetafileCanvas& canvas = device.canvas();
  EmfPlayer player(device);
  MetafileRecord record;
  // The stop conditions are asked before next(), so no further record is taken once the drawing
  // has ended.
  while (!canvas.stopped() && !device.surveyDone() && records.next(record)) {
    // The header counts towards the limit too. The record that exceeds it is still played, but the
    // stopped canvas paints nothing more.
    canvas.countRecord();
    if (record.type() != kHeader) player.play(record);
    // A record that reads past its end stops the drawing altogether instead of being skipped; what
    // was drawn before it stays.
    if (record.overrun()) canvas.stop();
  }
}
