#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>
#include <vector>

// The drawing objects and the device context a metafile's records work on, as the Windows
// graphics interface keeps them: what a pen, a brush and a font are, which of them are selected,
// the colours and modes, the mapping from logical units to the device, and the saved contexts.

// A colour reference: red in the low byte. Palette-relative references keep their RGB part.
inline QColor MetafileColour(quint32 colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

struct MetafilePen {
  Qt::PenStyle style = Qt::SolidLine;  // Qt::NoPen for a null pen
  QColor colour = Qt::black;
  double width = 0;        // logical units; a line is never thinner than one pixel
  bool cosmetic = false;   // one pixel wide whatever its width
  bool geometric = false;  // dashed at any width (ExtCreatePen)
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct MetafileBrush {
  Qt::BrushStyle style = Qt::SolidPattern;  // Qt::NoBrush for a null (hollow) brush
  QColor colour = Qt::white;
  QImage pattern;  // Qt::TexturePattern
};

struct MetafileFont {
  int height = 0;      // logical units: below 0 the characters' height, above 0 the cell's
  int width = 0;       // average character width, 0 for the font's own
  int escapement = 0;  // tenths of a degree, anticlockwise
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charset = 0;
  QString face;
};

// A pen or brush as the records describe them: style bits, width, colour, hatch.
MetafilePen MetafileLogPen(quint32 style, double width, QColor colour);
MetafileBrush MetafileLogBrush(quint32 style, QColor colour, quint32 hatch);

struct MetafileObject {
  enum class Kind { Empty, Pen, Brush, Font, Other };
  Kind kind = Kind::Empty;
  MetafilePen pen;
  MetafileBrush brush;
  MetafileFont font;
};

// Mapping modes.
inline constexpr int kMmText = 1;
inline constexpr int kMmIsotropic = 7;
inline constexpr int kMmAnisotropic = 8;

// Region combination modes (clipping).
inline constexpr int kRgnAnd = 1;
inline constexpr int kRgnOr = 2;
inline constexpr int kRgnXor = 3;
inline constexpr int kRgnDiff = 4;
inline constexpr int kRgnCopy = 5;

// What SaveDC keeps and RestoreDC brings back.
struct MetafileDc {
  MetafilePen pen;
  MetafileBrush brush;
  MetafileFont font;
  QColor textColour = Qt::black;
  QColor backgroundColour = Qt::white;
  bool opaqueBackground = true;
  quint32 textAlign = 0;
  Qt::FillRule fillRule = Qt::OddEvenFill;
  bool clockwiseArcs = false;
  QPointF position;
  int mapMode = kMmText;
  QPointF windowOrg;
  QSizeF windowExt{1, 1};
  QPointF viewportOrg;
  QSizeF viewportExt{1, 1};
  bool windowSet = false;  // the metafile said how large its window is
  QTransform world;
  std::optional<QPainterPath> clip;  // device units; none: everything
  quint64 clipVersion = 0;           // tells the canvas when the clip changed
};

class MetafileDrawState {
 public:
  // `pixelsPerMm`: the reference device's resolution, for the metric mapping modes.
  explicit MetafileDrawState(QSizeF pixelsPerMm);

  MetafileDc dc;
  // A path being recorded (BeginPath .. EndPath), in device units.
  bool pathOpen = false;
  QPainterPath path;

  // Logical page units to device units through the window and viewport; with the world
  // transform in front, logical units to device units.
  QTransform pageToDevice() const;
  QTransform logicalToDevice() const { return dc.world * pageToDevice(); }
  void setWindowExt(QSizeF ext);
  void setViewportExt(QSizeF ext);

  // SaveDC; RestoreDC with a negative count goes back that many saves, a positive one to that
  // save counted from the first.
  void save();
  void restore(int which);

  // The object table. Windows metafiles take the lowest free slot; enhanced ones name theirs.
  int addObject(const MetafileObject& object);
  void setObject(quint32 index, const MetafileObject& object);
  void selectObject(quint32 index);
  void selectStockObject(quint32 which);
  void deleteObject(quint32 index);

  // Clipping, in device units. `everywhere` is what "no clip" stands for when a region is taken
  // away from it: a rectangle somewhat larger than what is drawn.
  void setEverywhere(const QRectF& device) { everywhere_ = device; }
  void setClip(std::optional<QPainterPath> clip);
  void combineClip(const QPainterPath& area, int mode);

  // Windows metafiles look for a free slot at each creation, so their table is kept smaller.
  static constexpr size_t kMaxObjects = 16384;
  static constexpr size_t kMaxAddedObjects = 1024;
  static constexpr size_t kMaxSaves = 256;

 private:
  QSizeF pixelsPerMm_;
  std::vector<MetafileObject> objects_;
  std::vector<MetafileDc> saved_;
  QRectF everywhere_{-1e6, -1e6, 2e6, 2e6};
  quint64 clipVersions_ = 0;
};
