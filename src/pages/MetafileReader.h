#pragma once

#include <QByteArrayView>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>

// One record of a Windows or enhanced metafile, read field by field with its bounds checked.
// Offsets count from the record's first byte. A field past the record's end reads as zero and
// marks the record overrun: the drawing ends there, since a record that lies about its counts
// cannot be trusted for what follows either.
class MetafileRecord {
 public:
  MetafileRecord() = default;
  MetafileRecord(quint32 type, QByteArrayView bytes) : type_(type), bytes_(bytes) {}

  quint32 type() const { return type_; }
  qsizetype size() const { return bytes_.size(); }
  bool overrun() const { return overrun_; }
  // For what the fields cannot say alone: counts that add up to more than the record holds.
  void setOverrun() { overrun_ = true; }

  // Whether `count` items of `itemSize` bytes from `at` lie within the record (marking it overrun
  // when not). Counts come from the file, so the product is taken in 64 bits.
  bool holds(qint64 at, qint64 count, qint64 itemSize);
  quint8 u8(qint64 at);
  quint16 u16(qint64 at);
  qint16 i16(qint64 at);
  quint32 u32(qint64 at);
  qint32 i32(qint64 at);
  float f32(qint64 at);
  // The bytes there; empty (and the record overrun) when they do not all lie within it.
  QByteArrayView bytes(qint64 at, qint64 length);
  // Two 32-bit fields, x first, and a rectangle of four (left, top, right, bottom).
  QPointF point32(qint64 at) { return QPointF(i32(at), i32(at + 4)); }
  QRectF rect32(qint64 at) {
    return QRectF(QPointF(i32(at), i32(at + 4)), QPointF(i32(at + 8), i32(at + 12)));
  }

 private:
  quint32 type_ = 0;
  QByteArrayView bytes_;
  bool overrun_ = false;
};

// A Windows metafile's headers: the optional placeable header and the standard one.
struct WmfHeader {
  qsizetype firstRecord = 0;              // 0 when the bytes are no Windows metafile
  std::optional<QRectF> placeableBounds;  // logical units
  int unitsPerInch = 0;                   // of the placeable bounds
};
WmfHeader ReadWmfHeader(QByteArrayView file);

// An enhanced metafile's header record.
struct EmfHeader {
  bool valid = false;
  QRectF bounds;  // reference-device pixels
  QRectF frame;   // hundredths of a millimetre
  QSize devicePixels;
  QSize deviceMillimetres;
};
EmfHeader ReadEmfHeader(QByteArrayView file);

// Walks the records one after another, up to the end record or the first record whose size does
// not fit in what is left of the file.
class MetafileRecords {
 public:
  enum class Format { Windows, Enhanced };
  MetafileRecords(Format format, QByteArrayView file, qsizetype first)
      : format_(format), file_(file), at_(first) {}
  bool next(MetafileRecord& record);

 private:
  Format format_;
  QByteArrayView file_;
  qsizetype at_;
};
