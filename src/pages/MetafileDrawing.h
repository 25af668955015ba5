#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "pages/MetafileReader.h"

// A Windows metafile (WMF) or an enhanced metafile (EMF) as a picture. Made, it walks the records
// once without drawing, to learn whether they draw anything but bitmaps and which part of the
// device the picture covers; then it draws at any size asked for.
class MetafileDrawing {
 public:
  enum class Format { Windows, Enhanced };
  // The bytes are read again when drawing: they must outlive the object.
  MetafileDrawing(Format format, QByteArrayView bytes);

  // Lines, shapes or text to draw (a metafile of bitmaps alone has none).
  bool hasVectors() const { return vectors_ && frame_.has_value(); }
  // The size the metafile gives itself, in pixels of a 96 dpi screen; empty when it gives none.
  QSizeF naturalSize() const;
  // The picture on a transparent image of `size`; the bitmaps in it take their pixels from
  // `pixelBudget`. Null without vectors.
  QImage draw(QSize size, qint64& pixelBudget) const;

 private:
  Format format_;
  QByteArrayView bytes_;
  WmfHeader wmf_;
  EmfHeader emf_;
  bool vectors_ = false;
  std::optional<QRectF> frame_;  // device units
};
