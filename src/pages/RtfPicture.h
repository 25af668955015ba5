#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <vector>

// A \pict group as read: its data and the size words that say how large to show it.
struct RtfPicture {
  enum class Format { Unknown, Png, Jpeg, WindowsMetafile, EnhancedMetafile, Bitmap };
  Format format = Format::Unknown;
  int width = 0;  // \picw, \pich: pixels for bitmaps, hundredths of a millimetre for metafiles
  int height = 0;
  int goalWidth = 0;  // \picwgoal, \pichgoal: twips
  int goalHeight = 0;
  int scaleX = 100;  // \picscalex, \picscaley: per cent
  int scaleY = 100;
  QByteArray data;
  int pendingNibble = -1;  // the first hex digit of a byte split across text runs
  bool truncated = false;  // more data than we keep

  static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;
  static constexpr int kMaxSide = 8192;
  static constexpr qint64 kMaxPixels = 24 * 1024 * 1024;  // one picture
  static constexpr qint64 kMaxDocumentPixels = 64 * 1024 * 1024;

  void appendHex(QByteArrayView text);
  void appendBinary(QByteArrayView bytes);
};

// The picture as an image: PNG and JPEG (by name or by their leading bytes), metafiles drawn at
// the size they are shown (up to kMaxFrameSide), and the bitmap alone of a metafile that holds
// nothing else, which is how WordPad stores pasted pictures. A null image for anything else or
// anything beyond the size caps. `pixelBudget` is what the document may still spend on
// pixels; a decoded picture takes its share from it, so many small files that each unpack to a
// large image cannot add up to gigabytes.
// A picture whose ink would hardly show on the black screen is laid on a plate (ReadableColours).
QImage DecodeRtfPicture(const RtfPicture& picture, qint64& pixelBudget);
// The same, without the plate: the picture as its file draws it.
QImage DecodeRtfPictureAsItIs(const RtfPicture& picture, qint64& pixelBudget);

// For a metafile whose drawing cannot be shown: a frame of its size, so the page keeps its
// layout. A null image for anything else.
QImage RtfPictureFrame(const RtfPicture& picture, qint64& pixelBudget);
constexpr int kMaxFrameSide = 2048;

// A device-independent bitmap (header, palette, pixels) as metafiles hold them; with
// `pixelAlpha`, 32-bit pixels keep their fourth byte as premultiplied alpha. It takes its pixels
// from `pixelBudget`; null when it cannot be read or is beyond the caps.
QImage DecodeDib(QByteArrayView dib, qint64& pixelBudget, bool pixelAlpha = false);

// The size to show the picture at, in pixels of a 96 dpi screen.
QSizeF RtfPictureDisplaySize(const RtfPicture& picture, const QImage& image);
QSizeF RtfPictureDisplaySize(const RtfPicture& picture, QSize pixels);

// A PNG or JPEG picture left for the caller to decode, at the size it is shown, away from the
// user-interface thread. The document holds a transparent stand-in under `name` until then.
struct RtfDeferredPicture {
  QString name;     // the document's image resource
  QByteArray data;  // the encoded file
  QSize size;       // the size it is shown at, in pixels
};
using RtfDeferredPictures = std::vector<RtfDeferredPicture>;

// The stated pixel size of a PNG or JPEG picture, read from its header only; an invalid size when
// it is neither or beyond the caps (taking its pixels from `pixelBudget` as decoding would).
QSize RtfEncodedPictureSize(const RtfPicture& picture, qint64& pixelBudget);

// Decodes a deferred picture at its shown size, no larger than `limit` (keeping its proportions),
// null when it cannot be read.
QImage DecodeRtfDeferredPicture(const RtfDeferredPicture& picture, QSize limit);
