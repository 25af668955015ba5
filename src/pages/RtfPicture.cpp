#include "pages/RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <array>
#include <limits>

#include "pages/MetafileDrawing.h"
#include "pages/ReadableColours.h"

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

quint32 readU32(QByteArrayView data, qsizetype at) {
  return qFromLittleEndian<quint32>(data.data() + at);
}
quint16 readU16(QByteArrayView data, qsizetype at) {
  return qFromLittleEndian<quint16>(data.data() + at);
}

// Checks the stated size before decoding, so a forged header cannot make us allocate gigabytes.
bool withinCaps(QSize size, qint64& budget) {
  if (!size.isValid() || size.isEmpty() || size.width() > RtfPicture::kMaxSide ||
      size.height() > RtfPicture::kMaxSide ||
      qint64(size.width()) * size.height() > std::min(RtfPicture::kMaxPixels, budget))
    return false;
  budget -= qint64(size.width()) * size.height();
  return true;
}

const char* encodedFormat(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "PNG";
  if (bytes.startsWith("\xFF\xD8\xFF")) return "JPEG";
  return nullptr;
}

// An image reader over bytes in memory.
struct ImageInMemory {
  ImageInMemory(const QByteArray& bytes, const char* format) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(format);
  }
  QBuffer buffer;  // declared first, so that it goes after the reader that reads it
  QImageReader reader;
};

QImage readImage(const QByteArray& bytes, const char* format, qint64& budget) {
  ImageInMemory image(bytes, format);
  if (!withinCaps(image.reader.size(), budget)) return {};
  return image.reader.read();
}

// A device-independent bitmap (header, palette, pixels) as a BMP file Qt can read.
QImage imageFromDib(QByteArrayView dib, qint64& budget) {
  if (dib.size() < 40) return {};
  const quint32 headerSize = readU32(dib, 0);
  if (headerSize < 40 || headerSize > quint32(dib.size())) return {};
  const quint16 bitCount = readU16(dib, 14);
  const quint32 compression = readU32(dib, 16);
  quint32 colours = readU32(dib, 32);
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  if (colours > 256) return {};
  qint64 offset = 14 + qint64(headerSize) + qint64(colours) * 4;
  if (headerSize == 40 && (compression == 3 || compression == 6))
    offset += compression == 3 ? 12 : 16;
  QByteArray file;
  file.reserve(dib.size() + 14);
  file.append("BM", 2);
  char field[4];
  qToLittleEndian<quint32>(quint32(dib.size() + 14), field);
  file.append(field, 4);
  file.append(4, '\0');
  qToLittleEndian<quint32>(quint32(offset), field);
  file.append(field, 4);
  file.append(dib.data(), dib.size());
  return readImage(file, "BMP", budget);
}

// 32-bit pixels whose fourth byte is their (premultiplied) alpha, as AlphaBlend draws them: Qt's
// BMP reader takes that byte for padding.
QImage imageFromAlphaDib(QByteArrayView dib, qint64& budget) {
  if (dib.size() < 40) return {};
  const quint32 headerSize = readU32(dib, 0);
  const qint32 width = qint32(readU32(dib, 4));
  const qint32 height = qint32(readU32(dib, 8));
  const quint32 compression = readU32(dib, 16);
  const quint32 colours = readU32(dib, 32);
  if (headerSize < 40 || readU16(dib, 14) != 32 || (compression != 0 && compression != 3) ||
      width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min() || colours > 256)
    return {};
  const qint64 offset =
      qint64(headerSize) + qint64(colours) * 4 + (headerSize == 40 && compression == 3 ? 12 : 0);
  const qint64 rows = std::abs(qint64(height));
  const qint64 stride = qint64(width) * 4;
  if (rows > RtfPicture::kMaxSide || width > RtfPicture::kMaxSide ||
      offset + stride * rows > dib.size() || !withinCaps(QSize(width, int(rows)), budget))
    return {};
  QImage image(width, int(rows), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  bool anyAlpha = false;
  for (int y = 0; y < rows; ++y) {
    const qint64 row = height > 0 ? rows - 1 - y : y;  // bottom-up unless the height is negative
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = readU32(dib, offset + row * stride + qint64(x) * 4);
      const int a = qAlpha(p);
      anyAlpha = anyAlpha || a != 0;
      // Colour beyond its alpha is no premultiplied pixel; keep it within.
      line[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
    }
  }
  if (anyAlpha) return image;
  // No alpha at all is a picture that does not use it: opaque.
  for (int y = 0; y < rows; ++y) {
    const qint64 row = height > 0 ? rows - 1 - y : y;
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = readU32(dib, offset + row * stride + qint64(x) * 4) | 0xFF000000u;
  }
  return image;
}

// Walks the metafile's records to the first one that carries a bitmap.
QImage imageFromMetafile(QByteArrayView wmf, qint64& budget) {
  qsizetype at = 0;
  if (wmf.size() >= 22 && readU32(wmf, 0) == 0x9AC6CDD7u) at = 22;  // placeable header
  if (wmf.size() < at + 18) return {};
  const qsizetype headerWords = readU16(wmf, at + 2);
  at += headerWords * 2;
  while (at + 6 <= wmf.size()) {
    const qint64 recordBytes = qint64(readU32(wmf, at)) * 2;
    const quint16 function = readU16(wmf, at + 4);
    if (recordBytes < 6 || recordBytes > wmf.size() - at) return {};
    qsizetype dibAt = 0;
    switch (function) {
      case 0x0F43:  // STRETCHDIB
        dibAt = 6 + 22;
        break;
      case 0x0B41:  // DIBSTRETCHBLT
        dibAt = 6 + 20;
        break;
      case 0x0940:  // DIBBITBLT
        dibAt = 6 + 16;
        break;
      case 0x0000:  // end of file
        return {};
      default:
        break;
    }
    if (dibAt != 0 && recordBytes > dibAt) {
      QImage image = imageFromDib(wmf.sliced(at + dibAt, recordBytes - dibAt), budget);
      if (!image.isNull()) return image;
    }
    at += recordBytes;
  }
  return {};
}
// Packs a bitmap an EMF record points to (header with palette, then pixels) into one DIB.
QImage imageFromEmfRecord(QByteArrayView record, qsizetype headerAt, qint64& budget) {
  if (record.size() < headerAt + 16) return {};
  const quint32 bmiOffset = readU32(record, headerAt);
  const quint32 bmiSize = readU32(record, headerAt + 4);
  const quint32 bitsOffset = readU32(record, headerAt + 8);
  const quint32 bitsSize = readU32(record, headerAt + 12);
  const auto fits = [&record](quint32 offset, quint32 size) {
    return size > 0 && offset <= quint64(record.size()) && size <= quint64(record.size()) - offset;
  };
  if (!fits(bmiOffset, bmiSize) || !fits(bitsOffset, bitsSize)) return {};
  QByteArray dib;
  dib.reserve(qsizetype(bmiSize) + qsizetype(bitsSize));
  dib.append(record.sliced(bmiOffset, bmiSize));
  dib.append(record.sliced(bitsOffset, bitsSize));
  return imageFromDib(dib, budget);
}

// Walks an enhanced metafile's records to the first one that carries a bitmap.
QImage imageFromEnhancedMetafile(QByteArrayView emf, qint64& budget) {
  if (emf.size() < 8 || readU32(emf, 0) != 1) return {};  // EMR_HEADER comes first
  qsizetype at = 0;
  // Each record is at least 8 bytes, so the walk ends within size / 8 steps.
  while (at + 8 <= emf.size()) {
    const quint32 type = readU32(emf, at);
    const quint32 size = readU32(emf, at + 4);
    if (size < 8 || size % 4 != 0 || size > quint64(emf.size() - at)) return {};
    const QByteArrayView record = emf.sliced(at, size);
    QImage image;
    switch (type) {
      case 81:  // EMR_STRETCHDIBITS
        image = imageFromEmfRecord(record, 48, budget);
        break;
      case 76:  // EMR_BITBLT
      case 77:  // EMR_STRETCHBLT
        image = imageFromEmfRecord(record, 84, budget);
        break;
      case 14:  // EMR_EOF
        return {};
      default:
        break;
    }
    if (!image.isNull()) return image;
    at += size;
  }
  return {};
}

// A metafile that draws (lines, shapes, text) drawn at the size it is shown, up to a screen's;
// null for one that holds nothing but bitmaps, which are shown as they are.
QImage drawMetafile(const RtfPicture& picture, qint64& budget) {
  const MetafileDrawing drawing(picture.format == RtfPicture::Format::WindowsMetafile
                                    ? MetafileDrawing::Format::Windows
                                    : MetafileDrawing::Format::Enhanced,
                                picture.data);
  if (!drawing.hasVectors()) return {};
  const bool sized = (picture.goalWidth > 0 && picture.goalHeight > 0) ||
                     (picture.width > 0 && picture.height > 0);
  const QSizeF shown = sized ? RtfPictureDisplaySize(picture, QSize(1, 1)) : drawing.naturalSize();
  if (!shown.isValid() || shown.isEmpty()) return {};
  QSize size = shown.toSize().expandedTo(QSize(1, 1));
  if (size.width() > kMaxFrameSide || size.height() > kMaxFrameSide)
    size = size.scaled(kMaxFrameSide, kMaxFrameSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (!withinCaps(size, budget)) return {};
  return drawing.draw(size, budget);
}
}  // namespace

void RtfPicture::appendHex(QByteArrayView text) {
  // Pictures are most of a large page's bytes: decode them through a table into room made once.
  static const auto kValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int c = 0; c < 256; ++c) values[size_t(c)] = static_cast<signed char>(hexValue(char(c)));
    return values;
  }();
  if (truncated) return;
  const qsizetype start = data.size();
  const qsizetype room = std::min<qsizetype>(text.size() / 2 + 1, kMaxBytes - start + 1);
  if (data.capacity() < start + room)
    data.reserve(std::min<qsizetype>(std::max(2 * data.capacity(), start + room), kMaxBytes + 1));
  data.resize(start + room);
  char* out = data.data() + start;
  char* const end = out + room;
  for (char c : text) {
    const int h = kValues[static_cast<unsigned char>(c)];
    if (h < 0) continue;
    if (pendingNibble < 0) {
      pendingNibble = h;
      continue;
    }
    if (out == end || start + (out - (data.data() + start)) >= kMaxBytes) {
      truncated = true;
      break;
    }
    *out++ = char(pendingNibble * 16 + h);
    pendingNibble = -1;
  }
  data.resize(out - data.data());
}

void RtfPicture::appendBinary(QByteArrayView bytes) {
  const qsizetype room = kMaxBytes - data.size();
  if (bytes.size() > room) truncated = true;
  data.append(bytes.first(std::min(room, bytes.size())));
}

QImage DecodeDib(QByteArrayView dib, qint64& pixelBudget, bool pixelAlpha) {
  if (pixelAlpha) {
    QImage image = imageFromAlphaDib(dib, pixelBudget);
    if (!image.isNull()) return image;
  }
  return imageFromDib(dib, pixelBudget);
}

QImage DecodeRtfPicture(const RtfPicture& picture, qint64& pixelBudget) {
  return OnAReadableGround(DecodeRtfPictureAsItIs(picture, pixelBudget), kPageBackground);
}

QImage DecodeRtfPictureAsItIs(const RtfPicture& picture, qint64& pixelBudget) {
  if (picture.truncated || picture.data.isEmpty()) return {};
  const QByteArray& bytes = picture.data;
  if (const char* format = encodedFormat(bytes)) return readImage(bytes, format, pixelBudget);
  switch (picture.format) {
    case RtfPicture::Format::WindowsMetafile:
    case RtfPicture::Format::EnhancedMetafile: {
      QImage drawn = drawMetafile(picture, pixelBudget);
      if (!drawn.isNull()) return drawn;
      return picture.format == RtfPicture::Format::WindowsMetafile
                 ? imageFromMetafile(bytes, pixelBudget)
                 : imageFromEnhancedMetafile(bytes, pixelBudget);
    }
    case RtfPicture::Format::Bitmap:
      return imageFromDib(bytes, pixelBudget);
    default:
      return {};
  }
}

QSize RtfEncodedPictureSize(const RtfPicture& picture, qint64& pixelBudget) {
  if (picture.truncated) return {};
  const char* format = encodedFormat(picture.data);
  if (format == nullptr) return {};
  const QSize size = ImageInMemory(picture.data, format).reader.size();
  return withinCaps(size, pixelBudget) ? size : QSize();
}

QImage DecodeRtfDeferredPicture(const RtfDeferredPicture& picture, QSize limit) {
  const char* format = encodedFormat(picture.data);
  if (format == nullptr) return {};
  ImageInMemory image(picture.data, format);
  QImageReader& reader = image.reader;
  const QSize stated = reader.size();
  qint64 budget = RtfPicture::kMaxPixels;
  if (!withinCaps(stated, budget)) return {};
  QSize target = picture.size.isValid() ? picture.size : stated;
  if (limit.isValid() && (target.width() > limit.width() || target.height() > limit.height()))
    target = target.scaled(limit, Qt::KeepAspectRatio);
  // Decoding straight to the shown size lets JPEG skip most of its work and never holds more
  // pixels than are drawn; a picture shown larger than it is stays at its own size.
  if (target.width() < stated.width() || target.height() < stated.height())
    reader.setScaledSize(target.boundedTo(stated).expandedTo(QSize(1, 1)));
  return OnAReadableGround(reader.read(), kPageBackground);
}

QSizeF RtfPictureDisplaySize(const RtfPicture& picture, const QImage& image) {
  return RtfPictureDisplaySize(picture, image.size());
}

QSizeF RtfPictureDisplaySize(const RtfPicture& picture, QSize pixels) {
  constexpr double kTwipsPerPixel = 15.0;
  double width = pixels.width();
  double height = pixels.height();
  if (picture.goalWidth > 0 && picture.goalHeight > 0) {
    width = picture.goalWidth / kTwipsPerPixel;
    height = picture.goalHeight / kTwipsPerPixel;
  } else if ((picture.format == RtfPicture::Format::WindowsMetafile ||
              picture.format == RtfPicture::Format::EnhancedMetafile) &&
             picture.width > 0 && picture.height > 0) {
    // Metafile extents are in hundredths of a millimetre.
    width = picture.width * 96.0 / 2540.0;
    height = picture.height * 96.0 / 2540.0;
  }
  const int scaleX = picture.scaleX > 0 ? std::min(picture.scaleX, 1000) : 100;
  const int scaleY = picture.scaleY > 0 ? std::min(picture.scaleY, 1000) : 100;
  width = std::clamp(width * scaleX / 100.0, 1.0, double(RtfPicture::kMaxSide));
  height = std::clamp(height * scaleY / 100.0, 1.0, double(RtfPicture::kMaxSide));
  return {width, height};
}

QImage RtfPictureFrame(const RtfPicture& picture, qint64& pixelBudget) {
  const bool metafile = picture.format == RtfPicture::Format::WindowsMetafile ||
                        picture.format == RtfPicture::Format::EnhancedMetafile;
  if (!metafile || picture.data.isEmpty()) return {};
  const bool sized = (picture.goalWidth > 0 && picture.goalHeight > 0) ||
                     (picture.width > 0 && picture.height > 0);
  if (!sized) return {};
  // Drawn at its shown size, up to a screen's: the outline is all there is to draw.
  const QSize size = RtfPictureDisplaySize(picture, QSize(1, 1))
                         .toSize()
                         .boundedTo(QSize(kMaxFrameSide, kMaxFrameSide))
                         .expandedTo(QSize(2, 2));
  if (!withinCaps(size, pixelBudget)) return {};
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  QPainter painter(&frame);
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(frame.rect().adjusted(0, 0, -1, -1));
  return frame;
}
