/*
 * Keeps what drawing works with: the current device context, its saved copies, and a table of
 * pens, brushes and fonts. Record style bits become Qt pen and brush settings, and selecting a
 * table entry copies it into the context, so changing or deleting the entry later leaves the
 * selection as it is. The page mapping is worked out from the context at each call. Clip changes
 * made here go through setClip, which gives each one a new version number.
 */
#include "pages/MetafileDrawState.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Boolean operations on paths grow with their size; clips made of more pieces keep the old clip.
constexpr int kMaxClipElements = 2000;

// Millimetres per logical unit of the metric and English mapping modes (2..6).
double millimetresPerUnit(int mapMode) {
  switch (mapMode) {
    case 2:  // MM_LOMETRIC
      return 0.1;
    case 3:  // MM_HIMETRIC
      return 0.01;
    case 4:  // MM_LOENGLISH
      return 0.254;
    case 5:  // MM_HIENGLISH
      return 0.0254;
    case 6:  // MM_TWIPS
      return 25.4 / 1440;
    default:
      // Zero tells pageToDevice that the mode has no fixed physical size.
      return 0;
  }
}
}  // namespace

// The style packs three independent fields: 0x2101 is a dashed line with square caps and mitred
// joins. Unmatched cap and join bits keep the round defaults, and the cosmetic and geometric flags
// stay false.
MetafilePen MetafileLogPen(quint32 style, double width, QColor colour) {
  MetafilePen pen;
  pen.colour = colour;
  pen.width = width;
  switch (style & 0xF) {
    case 1:  // PS_DASH
    case 7:  // PS_USERSTYLE
      pen.style = Qt::DashLine;
      break;
    case 2:  // PS_DOT
    case 8:  // PS_ALTERNATE
      pen.style = Qt::DotLine;
      break;
    case 3:  // PS_DASHDOT
      pen.style = Qt::DashDotLine;
      break;
    case 4:  // PS_DASHDOTDOT
      pen.style = Qt::DashDotDotLine;
      break;
    case 5:  // PS_NULL
      pen.style = Qt::NoPen;
      break;
    default:  // solid, and inside-frame drawn as solid
      break;
  }
  switch (style & 0xF00) {
    case 0x100:
      pen.cap = Qt::SquareCap;
      break;
    case 0x200:
      pen.cap = Qt::FlatCap;
      break;
    default:
      break;
  }
  switch (style & 0xF000) {
    case 0x1000:
      pen.join = Qt::BevelJoin;
      break;
    case 0x2000:
      pen.join = Qt::MiterJoin;
      break;
    default:
      break;
  }
  return pen;
}

MetafileBrush MetafileLogBrush(quint32 style, QColor colour, quint32 hatch) {
  // Indexed by the record's hatch number, so the order matters: 2 gives FDiagPattern. A number
  // past the end leaves the brush solid.
  static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
  MetafileBrush brush;
  brush.colour = colour;
  if (style == 1) {  // BS_NULL
    brush.style = Qt::NoBrush;
  } else if (style == 2 && hatch < std::size(kHatches)) {  // BS_HATCHED
    brush.style = kHatches[hatch];
  }
  // Patterns come with their bitmap, in records of their own; without it, the colour.
  return brush;
}

MetafileDrawState::MetafileDrawState(QSizeF pixelsPerMm) : pixelsPerMm_(pixelsPerMm) {}

QTransform MetafileDrawState::pageToDevice() const {
  double sx = 1;
  double sy = 1;
  if (const double mm = millimetresPerUnit(dc.mapMode); mm > 0) {
    // These modes count y upwards.
    sx = mm * pixelsPerMm_.width();
    sy = -mm * pixelsPerMm_.height();
  } else if (dc.mapMode == kMmIsotropic || dc.mapMode == kMmAnisotropic) {
    // The setters refuse zero extents, which these divisions need. A 100 by 50 window in a 200 by
    // 200 viewport scales by 2 and 4; isotropic mode takes 2 for both, keeping each axis's sign so
    // that flips survive.
    sx = dc.viewportExt.width() / dc.windowExt.width();
    sy = dc.viewportExt.height() / dc.windowExt.height();
    if (dc.mapMode == kMmIsotropic) {
      const double scale = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(scale, sx);
      sy = std::copysign(scale, sy);
    }
  }
  // Puts the window origin on the viewport origin: with origins 10 and 5 and scale 2 the offset is
  // -15, and 10 * 2 - 15 = 5.
  return QTransform(sx, 0, 0, sy, dc.viewportOrg.x() - dc.windowOrg.x() * sx,
                    dc.viewportOrg.y() - dc.windowOrg.y() * sy);
}

void MetafileDrawState::setWindowExt(QSizeF ext) {
  // The graphics interface refuses empty extents; they would divide by zero.
  if (ext.width() == 0 || ext.height() == 0) return;
  dc.windowExt = ext;
  dc.windowSet = true;
}

void MetafileDrawState::setViewportExt(QSizeF ext) {
  if (ext.width() == 0 || ext.height() == 0) return;
  dc.viewportExt = ext;
}

void MetafileDrawState::save() {
  if (saved_.size() < kMaxSaves) saved_.push_back(dc);
}

void MetafileDrawState::restore(int which) {
  const qint64 count = qint64(saved_.size());
  // With three saves, -1 gives index 2 and 1 gives index 0. The restored save and those after it
  // are dropped.
  const qint64 keep = which < 0 ? count + which : qint64(which) - 1;
  if (which == 0 || keep < 0 || keep >= count) return;
  dc = std::move(saved_[size_t(keep)]);
  saved_.resize(size_t(keep));
}

int MetafileDrawState::addObject(const MetafileObject& object) {
  // The first empty slot wins, so a deleted object's number is reused; the table grows by one when
  // none is free below the limit.
  for (size_t i = 0; i < kMaxAddedObjects; ++i) {
    if (i == objects_.size()) objects_.emplace_back();
    if (objects_[i].kind == MetafileObject::Kind::Empty) {
      objects_[i] = object;
      return int(i);
    }
  }
  return -1;
}

void MetafileDrawState::setObject(quint32 index, const MetafileObject& object) {
  // Checked before the resize, so an index cannot grow the table past the limit or overflow index
  // + 1.
  if (index >= kMaxObjects) return;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = object;
}

void MetafileDrawState::selectObject(quint32 index) {
  if (index >= objects_.size()) return;
  const MetafileObject& object = objects_[index];
  switch (object.kind) {
    case MetafileObject::Kind::Pen:
      dc.pen = object.pen;
      break;
    case MetafileObject::Kind::Brush:
      dc.brush = object.brush;
      break;
    case MetafileObject::Kind::Font:
      dc.font = object.font;
      break;
    default:
      break;
  }
}

void MetafileDrawState::selectStockObject(quint32 which) {
  static constexpr int kGreys[] = {255, 192, 128, 64, 0};  // WHITE_BRUSH .. BLACK_BRUSH
  if (which < 5) {
    dc.brush = MetafileBrush{Qt::SolidPattern, QColor(kGreys[which], kGreys[which], kGreys[which]),
                             QImage()};
  } else if (which == 5) {  // NULL_BRUSH
    dc.brush.style = Qt::NoBrush;
  } else if (which == 6 || which == 7 || which == 19) {  // WHITE_PEN, BLACK_PEN, DC_PEN
    dc.pen = MetafilePen();
    dc.pen.colour = which == 6 ? Qt::white : Qt::black;
  } else if (which == 8) {  // NULL_PEN
    dc.pen.style = Qt::NoPen;
  } else if (which == 18) {  // DC_BRUSH
    dc.brush = MetafileBrush();
  } else if (which >= 10 && which <= 17 && which != 15) {  // the system's fonts
    dc.font = MetafileFont();
  }
}

void MetafileDrawState::deleteObject(quint32 index) {
  if (index < objects_.size()) objects_[index] = MetafileObject();
}

void MetafileDrawState::setClip(std::optional<QPainterPath> clip) {
  dc.clip = std::move(clip);
  // The counter is not part of the context, so restoring an older context brings its old version
  // back while new clips still get unused numbers.
  dc.clipVersion = ++clipVersions_;
}

void MetafileDrawState::combineClip(const QPainterPath& area, int mode) {
  // Replacing needs no path operation, so it comes before the size limit.
  if (mode == kRgnCopy) return setClip(area);
  QPainterPath current;
  if (dc.clip) {
    current = *dc.clip;
  } else {
    if (mode == kRgnOr) return;  // everything already
    if (mode == kRgnAnd) return setClip(area);
    // Exclusion and xor need an outline to start from, so no clip becomes the everywhere
    // rectangle.
    current.addRect(everywhere_);
  }
  if (current.elementCount() > kMaxClipElements || area.elementCount() > kMaxClipElements) return;
  switch (mode) {
    case kRgnAnd:
      return setClip(current.intersected(area));
    case kRgnOr:
      return setClip(current.united(area));
    case kRgnXor:
      return setClip(current.united(area).subtracted(current.intersected(area)));
    case kRgnDiff:
      return setClip(current.subtracted(area));
    default:
      return;
  }
}
