#include "pages/MetafileDrawing.h"

#include <QPainter>
#include <cmath>

#include "pages/MetafileCanvas.h"
#include "pages/MetafileDevice.h"
#include "pages/MetafileDrawState.h"
#include "pages/MetafilePlayers.h"

namespace {
constexpr double kScreenPixelsPerMm = 96 / 25.4;
constexpr int kDotsPerMetre = 3780;  // 96 dpi: the page's pixels

bool validFrame(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
         std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

// The reference device's resolution an enhanced metafile was made on.
QSizeF pixelsPerMm(const EmfHeader& header) {
  const QSize pixels = header.devicePixels;
  const QSize mm = header.deviceMillimetres;
  if (pixels.width() <= 0 || pixels.height() <= 0 || mm.width() <= 0 || mm.height() <= 0)
    return QSizeF(kScreenPixelsPerMm, kScreenPixelsPerMm);
  return QSizeF(double(pixels.width()) / mm.width(), double(pixels.height()) / mm.height());
}

MetafileDrawState initialState(MetafileDrawing::Format format, const EmfHeader& emf) {
  if (format == MetafileDrawing::Format::Enhanced) return MetafileDrawState(pixelsPerMm(emf));
  // A page shows a Windows metafile as \wmetafile8 says: stretched, its window on the picture.
  MetafileDrawState state(QSizeF(kScreenPixelsPerMm, kScreenPixelsPerMm));
  state.dc.mapMode = kMmAnisotropic;
  return state;
}

void play(MetafileDrawing::Format format, QByteArrayView bytes, const WmfHeader& wmf,
          MetafileDevice& device) {
  if (format == MetafileDrawing::Format::Windows)
    PlayWmfRecords(bytes, wmf, device);
  else
    PlayEmfRecords(bytes, device);
}
}  // namespace

MetafileDrawing::MetafileDrawing(Format format, QByteArrayView bytes)
    : format_(format), bytes_(bytes) {
  std::optional<QRectF> headerFrame;
  if (format == Format::Windows) {
    wmf_ = ReadWmfHeader(bytes);
    if (wmf_.firstRecord == 0) return;
  } else {
    emf_ = ReadEmfHeader(bytes);
    if (!emf_.valid) return;
    // The frame, in hundredths of a millimetre, is what the picture shows; the bounds of what
    // was drawn stand in for it when it is missing.
    const QSizeF scale = pixelsPerMm(emf_) / 100;
    const QRectF frame(emf_.frame.left() * scale.width(), emf_.frame.top() * scale.height(),
                       emf_.frame.width() * scale.width(), emf_.frame.height() * scale.height());
    if (validFrame(frame))
      headerFrame = frame;
    else if (validFrame(emf_.bounds))
      headerFrame = emf_.bounds;
  }
  MetafileCanvas survey;
  MetafileDrawState state = initialState(format, emf_);
  MetafileDevice device(state, survey, nullptr);
  if (wmf_.placeableBounds) device.setPlaceableBounds(*wmf_.placeableBounds);
  if (headerFrame) device.setFrameKnown();
  play(format, bytes, wmf_, device);
  vectors_ = survey.drewVectors();
  // A Windows metafile shows its window, or the placeable header's bounds; one that says neither
  // shows what it draws.
  if (headerFrame)
    frame_ = headerFrame;
  else if (device.firstFrame() && validFrame(*device.firstFrame()))
    frame_ = device.firstFrame();
  else if (validFrame(survey.measuredBounds()))
    frame_ = survey.measuredBounds();
}

QSizeF MetafileDrawing::naturalSize() const {
  constexpr double kScreenDpi = 96;
  if (format_ == Format::Windows && wmf_.placeableBounds && wmf_.unitsPerInch > 0)
    return wmf_.placeableBounds->size() * kScreenDpi / wmf_.unitsPerInch;
  if (format_ == Format::Enhanced && emf_.valid && validFrame(emf_.frame))
    return emf_.frame.size() * kScreenDpi / 2540;
  return {};
}

QImage MetafileDrawing::draw(QSize size, qint64& pixelBudget) const {
  if (!hasVectors() || size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // Transparent: what the metafile leaves undrawn shows what is behind the picture.
  image.fill(Qt::transparent);
  image.setDotsPerMeterX(kDotsPerMetre);
  image.setDotsPerMeterY(kDotsPerMetre);
  const QRectF& frame = *frame_;
  const QTransform deviceToImage =
      QTransform::fromTranslate(-frame.left(), -frame.top()) *
      QTransform::fromScale(size.width() / frame.width(), size.height() / frame.height());
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  MetafileCanvas canvas(painter, deviceToImage, size);
  MetafileDrawState state = initialState(format_, emf_);
  state.setEverywhere(
      deviceToImage.inverted().mapRect(QRectF(QPointF(-2, -2), QSizeF(size) + QSizeF(4, 4))));
  MetafileDevice device(state, canvas, &pixelBudget);
  play(format_, bytes_, wmf_, device);
  painter.end();
  return image;
}
