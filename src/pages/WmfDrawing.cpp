/*
 * Replays a metafile's records as drawing calls on a MetafileDevice. PlayWmfRecords() takes the
 * records in file order, from the first one after the header, and gives each to WmfPlayer::play(),
 * which changes the drawing state, adds an object to it or draws. The state belongs to the device
 * and is only referenced here, so each record acts on what earlier ones left: a pen or font has to
 * be created and selected before a shape or text can use it. A record that is read past its end
 * ends the whole picture.
 */
#include "pages/MetafilePlayers.h"

// The records of Windows metafiles (WMF), as Word, WordPad and the clip art of their time write
// them. Parameters are 16-bit and most records list them last first: y before x, bottom before
// top.

namespace {
enum : quint16 {
  kSaveDc = 0x001E,
  kCreatePalette = 0x00F7,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleWindowExt = 0x0410,
  kScaleViewportExt = 0x0412,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
};

// Parameters follow the record's size (4 bytes) and function (2).
constexpr qint64 kParams = 6;

class WmfPlayer {
 public:
  explicit WmfPlayer(MetafileDevice& device) : device_(device), state_(device.state()) {}
  void play(MetafileRecord& record);

 private:
  // The i-th 16-bit parameter, a point given y first, a box given bottom, right, top, left.
  qint16 p(int i) { return r_->i16(kParams + 2 * i); }
  QPointF point(int i) { return QPointF(p(i + 1), p(i)); }
  // Parameters 40, 30, 20, 10 make the box from (10, 20) to (30, 40).
  QRectF box(int i) { return QRectF(QPointF(p(i + 3), p(i + 2)), QPointF(p(i + 1), p(i))); }
  // A rectangle given by its corner and size, last first: height, width, y, x.
  QRectF sized(int i) { return QRectF(p(i + 3), p(i + 2), p(i + 1), p(i)); }
  QSizeF scaled(QSizeF ext);

  void createPen();
  void createBrush();
  void createPatternBrush();
  void createFont();
  void add(MetafileObject::Kind kind);
  QPolygonF points(qint64 at, qint64 count);
  void polygons();
  void textOut();
  void extTextOut();
  void bitmap(qint64 dibAt, const QRectF& target, const QRectF& source);

  MetafileDevice& device_;
  MetafileDrawState& state_;
  MetafileRecord* r_ = nullptr;
};

// The helpers read their parameters through r_, so it has to be set before any of them runs; it
// points at the caller's record, which the next round of the loop refills.
void WmfPlayer::play(MetafileRecord& record) {
  r_ = &record;
  MetafileDc& dc = state_.dc;
  switch (record.type()) {
    case kSetWindowOrg:
      dc.windowOrg = point(0);
      break;
    case kSetWindowExt:
      state_.setWindowExt(QSizeF(p(1), p(0)));
      break;
    case kSetViewportOrg:
      dc.viewportOrg = point(0);
      break;
    case kSetViewportExt:
      state_.setViewportExt(QSizeF(p(1), p(0)));
      break;
    case kOffsetWindowOrg:
      dc.windowOrg += point(0);
      break;
    case kOffsetViewportOrg:
      dc.viewportOrg += point(0);
      break;
    case kScaleWindowExt:
      state_.setWindowExt(scaled(dc.windowExt));
      break;
    case kScaleViewportExt:
      state_.setViewportExt(scaled(dc.viewportExt));
      break;
    case kSetMapMode:
      // A mode outside 1 to 8 is ignored and the current one stays in force.
      if (const int mode = p(0); mode >= 1 && mode <= 8) dc.mapMode = mode;
      break;
    case kSetBkMode:
      dc.opaqueBackground = p(0) == 2;
      break;
    case kSetPolyFillMode:
      dc.fillRule = p(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
      break;
    case kSetTextAlign:
      dc.textAlign = quint16(p(0));
      break;
    case kSetTextColor:
      dc.textColour = MetafileColour(record.u32(kParams));
      break;
    case kSetBkColor:
      dc.backgroundColour = MetafileColour(record.u32(kParams));
      break;
    case kSaveDc:
      state_.save();
      break;
    case kRestoreDc:
      // Passed on signed, because a negative number counts back from the latest save.
      state_.restore(p(0));
      break;
    case kSelectObject:
      state_.selectObject(quint16(p(0)));
      break;
    case kDeleteObject:
      state_.deleteObject(quint16(p(0)));
      break;
    case kCreatePenIndirect:
      return createPen();
    case kCreateBrushIndirect:
      return createBrush();
    case kDibCreatePatternBrush:
      return createPatternBrush();
    case kCreateFontIndirect:
      return createFont();
    case kCreatePatternBrush:  // an old device-dependent bitmap: shown as a grey brush
      return add(MetafileObject::Kind::Brush);
    case kCreatePalette:
    case kCreateRegion:
      return add(MetafileObject::Kind::Other);
    case kMoveTo:
      return device_.moveTo(point(0));
    case kLineTo:
      return device_.lineTo(point(0));
    case kRectangle:
      return device_.rectangle(box(0));
    case kEllipse:
      return device_.ellipse(box(0));
    case kRoundRect:
      // The first two parameters are the height and width of the corner ellipse, so the box begins
      // at the third.
      return device_.roundRect(box(2), QSizeF(p(1), p(0)));
    case kArc:
      // The end point precedes the start point in the record, hence point(2) before point(0);
      // chord and pie share this layout.
      return device_.arc(MetafileDevice::ArcKind::Arc, box(4), point(2), point(0));
    case kChord:
      return device_.arc(MetafileDevice::ArcKind::Chord, box(4), point(2), point(0));
    case kPie:
      return device_.arc(MetafileDevice::ArcKind::Pie, box(4), point(2), point(0));
    case kPolyline:
      // The count is read as unsigned, since 40000 would be negative as a qint16. The points
      // follow it, at byte 8 of the record.
      return device_.polyline(points(kParams + 2, quint16(p(0))), false);
    case kPolygon:
      return device_.polygons({points(kParams + 2, quint16(p(0)))});
    case kPolyPolygon:
      return polygons();
    case kSetPixel:
      // The colour fills parameters 0 and 1, so the point begins at 2; a raster operation shifts
      // the fields after it in the same way.
      return device_.setPixel(point(2), MetafileColour(record.u32(kParams)));
    case kPatBlt:
      return device_.patBlt(sized(2), record.u32(kParams));
    case kIntersectClipRect:
      return device_.intersectClipRect(box(0));
    case kExcludeClipRect:
      return device_.excludeClipRect(box(0));
    case kTextOut:
      return textOut();
    case kExtTextOut:
      return extTextOut();
    case kStretchDib:  // rop, usage, source height, width, y, x, target height, width, y, x
      return bitmap(kParams + 22, sized(7), sized(3));
    case kDibStretchBlt:
      // Without a bitmap (its own short form, with a reserved word) it fills as PatBlt does.
      if (record.size() == kParams + 22) return device_.patBlt(sized(7), record.u32(kParams));
      // Unlike StretchDib there is no usage word, so both rectangles and the bitmap lie one word
      // (2 bytes) earlier.
      return bitmap(kParams + 20, sized(6), sized(2));
    case kDibBitBlt: {
      if (record.size() == kParams + 20) return device_.patBlt(sized(5), record.u32(kParams));
      const QRectF target = sized(4);
      // This record does not scale: it holds a single size, which serves the source as well as the
      // target.
      return bitmap(kParams + 16, target, QRectF(point(2), target.size()));
    }
    default:
      break;
  }
}

// Scales each axis by its own fraction: an extent of 1000 by 500 with x 3/4 and y 1/2 becomes 750
// by 250. A zero denominator on either axis leaves both unchanged.
QSizeF WmfPlayer::scaled(QSizeF ext) {
  const int yDenominator = p(0), yNumerator = p(1), xDenominator = p(2), xNumerator = p(3);
  if (xDenominator == 0 || yDenominator == 0) return ext;
  return QSizeF(ext.width() * xNumerator / xDenominator, ext.height() * yNumerator / yDenominator);
}

// Select and delete records name objects by number, so even palettes and regions, which draw
// nothing here, need an entry; without it the numbers of later objects would be off.
void WmfPlayer::add(MetafileObject::Kind kind) {
  MetafileObject object;
  object.kind = kind;
  object.brush.colour = QColor(128, 128, 128);
  state_.addObject(object);
}

void WmfPlayer::createPen() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Pen;
  // The width is a point of which only x counts; its y, parameter 2, is passed over, which puts
  // the colour 6 bytes in.
  object.pen = MetafileLogPen(quint16(p(0)), std::abs(p(1)), MetafileColour(r_->u32(kParams + 6)));
  state_.addObject(object);
}

void WmfPlayer::createBrush() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Brush;
  object.brush =
      MetafileLogBrush(quint16(p(0)), MetafileColour(r_->u32(kParams + 2)), quint16(p(3)));
  state_.addObject(object);
}

// Two words, the style and the colour usage, come before the bitmap, so it begins 4 bytes into the
// parameters and runs to the record's end.
void WmfPlayer::createPatternBrush() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Brush;
  object.brush.style = Qt::TexturePattern;
  object.brush.colour = QColor(128, 128, 128);
  object.brush.pattern = device_.pattern(r_->bytes(kParams + 4, r_->size() - kParams - 4));
  state_.addObject(object);
}

void WmfPlayer::createFont() {
  MetafileObject object;
  object.kind = MetafileObject::Kind::Font;
  MetafileFont& font = object.font;
  font.height = p(0);
  font.width = p(1);
  font.escapement = p(2);
  // Parameter 3, the orientation of single characters, is passed over.
  font.weight = p(4);
  font.italic = r_->u8(kParams + 10) != 0;
  font.underline = r_->u8(kParams + 11) != 0;
  font.strikeOut = r_->u8(kParams + 12) != 0;
  font.charset = r_->u8(kParams + 13);
  // The face name, up to its terminating zero, in the font's own character set.
  const qint64 faceAt = kParams + 18;
  // The record may end before the full 32 bytes of the name, so no more is asked for than it
  // holds; reading on would count as an overrun and stop the picture.
  QByteArrayView face = r_->size() > faceAt
                            ? r_->bytes(faceAt, std::min<qint64>(32, r_->size() - faceAt))
                            : QByteArrayView();
  if (const qsizetype end = face.indexOf('\0'); end >= 0) face = face.first(end);
  // Only the character set should steer the decoding of the name, so a font with nothing else set
  // is passed.
  MetafileFont plain;
  plain.charset = font.charset;
  std::vector<double> unused;
  font.face = MetafileDevice::DecodeText(face, plain, {}, unused).trimmed();
  state_.addObject(object);
}

// Here x comes before y, unlike in single points. The result is empty when the record is too short
// for the count or the canvas grants no more points.
QPolygonF WmfPlayer::points(qint64 at, qint64 count) {
  if (!r_->holds(at, count, 4) || !device_.canvas().takePoints(count)) return {};
  QPolygonF polygon;
  polygon.reserve(count);
  for (qint64 i = 0; i < count; ++i)
    polygon.append(QPointF(r_->i16(at + 4 * i), r_->i16(at + 4 * i + 2)));
  return polygon;
}

void WmfPlayer::polygons() {
  const qint64 count = quint16(p(0));
  const qint64 countsAt = kParams + 2;
  if (!r_->holds(countsAt, count, 2)) return;
  // All the counts come first, then the points of all polygons in one run. With counts 3 and 4 the
  // points start at byte 12 and the second polygon at 12 + 4 * 3 = 24.
  qint64 at = countsAt + 2 * count;
  std::vector<QPolygonF> polygons;
  polygons.reserve(size_t(count));
  for (qint64 i = 0; i < count && !r_->overrun(); ++i) {
    const qint64 points = r_->u16(countsAt + 2 * i);
    polygons.push_back(this->points(at, points));
    at += 4 * points;
  }
  if (!r_->overrun()) device_.polygons(polygons);
}

void WmfPlayer::textOut() {
  const qint64 length = quint16(p(0));
  const QByteArrayView bytes = r_->bytes(kParams + 2, length);
  // The position comes after the text: 5 bytes from byte 8 are padded to 6, so y is at 14 and x at
  // 16.
  const qint64 pointAt = kParams + 2 + length + (length & 1);  // the text is padded to a word
  const QPointF at(r_->i16(pointAt + 2), r_->i16(pointAt));
  if (r_->overrun()) return;
  std::vector<double> advances;
  const QString text = MetafileDevice::DecodeText(bytes, state_.dc.font, {}, advances);
  device_.text(at, text, advances, 0, std::nullopt);
}

void WmfPlayer::extTextOut() {
  const QPointF at = point(0);
  const qint64 length = quint16(p(2));
  const quint32 options = quint16(p(3));
  qint64 textAt = kParams + 8;
  std::optional<QRectF> rect;
  if (options & (kEtoOpaque | kEtoClipped)) {
    // This rectangle is stored left, top, right, bottom, so box() would not fit. It is present
    // only with one of these options and moves the text 8 bytes on.
    rect = QRectF(QPointF(p(4), p(5)), QPointF(p(6), p(7)));
    textAt += 8;
  }
  const QByteArrayView bytes = r_->bytes(textAt, length);
  // Tested before the advances are looked for, so a cut-off text is dropped while missing advances
  // are not an error.
  if (r_->overrun()) return;
  // The advances are optional: a record that stops after the text has none.
  std::vector<double> byteAdvances;
  const qint64 advancesAt = textAt + length + (length & 1);
  // With a rectangle and 3 bytes of text, the text is at 22 and the advances at 26, so the record
  // must have at least 32 bytes.
  if (r_->size() >= advancesAt + 2 * length) {
    byteAdvances.reserve(size_t(length));
    for (qint64 i = 0; i < length; ++i) byteAdvances.push_back(r_->i16(advancesAt + 2 * i));
  }
  std::vector<double> advances;
  // The record has an advance for each byte, but a character may take two bytes in some character
  // sets; DecodeText fills advances to go with the decoded text.
  const QString text = MetafileDevice::DecodeText(bytes, state_.dc.font, byteAdvances, advances);
  device_.text(at, text, advances, options, rect);
}

// Every record that comes here starts with its raster operation, so that is read at a fixed place;
// only dibAt differs between them.
void WmfPlayer::bitmap(qint64 dibAt, const QRectF& target, const QRectF& source) {
  MetafileBitmap bitmap;
  bitmap.rop = r_->u32(kParams);
  bitmap.source = source;
  bitmap.sourceFromBottom = true;
  if (!r_->holds(dibAt, 1, 1)) return;
  // Measuring needs just the target's place, so the copy of the bitmap's bytes is spared.
  if (!device_.canvas().measuring())
    bitmap.dib = r_->bytes(dibAt, r_->size() - dibAt).toByteArray();
  device_.bitmap(target, bitmap);
}
}  // namespace

void PlayWmfRecords(QByteArrayView file, const WmfHeader& header, MetafileDevice& device) {
  MetafileRecords records(MetafileRecords::Format::Windows, file, header.firstRecord);
  MetafileCanvas& canvas = device.canvas();
  WmfPlayer player(device);
  MetafileRecord record;
  // The stop conditions are tested before next(), so no further record is read once the canvas has
  // stopped or the survey is done.
  while (!canvas.stopped() && !device.surveyDone() && records.next(record)) {
    canvas.countRecord();
    player.play(record);
    // The sizes in a damaged record cannot be relied on, so nothing after it is played; what was
    // drawn before stays.
    if (record.overrun()) canvas.stop();
  }
}
