/*
 * Decodes the little-endian fields of metafile records, reads both formats' headers and steps from
 * one record to the next. The header readers wrap the file in a record of its own, so the same
 * bounds checks serve headers and records. The walker cuts each record to its declared size, which
 * keeps a field read from straying into the following record.
 */
#include "pages/MetafileReader.h"

#include <QtEndian>
#include <cstring>

bool MetafileRecord::holds(qint64 at, qint64 count, qint64 itemSize) {
  const qint64 size = bytes_.size();
  // Dividing the room left avoids a product that could overflow: in 20 bytes, 4 items of 4 from
  // offset 8 fail, as 12 / 4 is 3. An item size of zero counts as one, to avoid dividing by zero.
  if (at < 0 || count < 0 || itemSize < 0 || at > size ||
      count > (size - at) / qMax<qint64>(1, itemSize)) {
    overrun_ = true;
    return false;
  }
  return true;
}

quint8 MetafileRecord::u8(qint64 at) { return holds(at, 1, 1) ? quint8(bytes_[at]) : 0; }

quint16 MetafileRecord::u16(qint64 at) {
  return holds(at, 1, 2) ? qFromLittleEndian<quint16>(bytes_.data() + at) : 0;
}

qint16 MetafileRecord::i16(qint64 at) { return qint16(u16(at)); }

quint32 MetafileRecord::u32(qint64 at) {
  return holds(at, 1, 4) ? qFromLittleEndian<quint32>(bytes_.data() + at) : 0;
}

qint32 MetafileRecord::i32(qint64 at) { return qint32(u32(at)); }

// The bits may spell NaN or infinity, which callers must expect.
float MetafileRecord::f32(qint64 at) {
  const quint32 bits = u32(at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

QByteArrayView MetafileRecord::bytes(qint64 at, qint64 length) {
  return holds(at, length, 1) ? bytes_.sliced(at, length) : QByteArrayView();
}

WmfHeader ReadWmfHeader(QByteArrayView file) {
  WmfHeader header;
  MetafileRecord bytes(0, file);
  qsizetype at = 0;
  if (bytes.holds(0, 22, 1) && bytes.u32(0) == 0x9AC6CDD7u) {
    header.placeableBounds =
        QRectF(QPointF(bytes.i16(6), bytes.i16(8)), QPointF(bytes.i16(10), bytes.i16(12)))
            .normalized();
    header.unitsPerInch = bytes.u16(14);
    at = 22;
  }
  MetafileRecord standard(0, file.sliced(at));
  const quint16 type = standard.u16(0);
  // The size is in 16-bit words: 9 words give 18 bytes, so records start at 40 after a placeable
  // header.
  const qsizetype headerBytes = qsizetype(standard.u16(2)) * 2;
  if (standard.overrun() || (type != 1 && type != 2) || headerBytes < 18 ||
      headerBytes > standard.size())
    return {};
  header.firstRecord = at + headerBytes;
  return header;
}

EmfHeader ReadEmfHeader(QByteArrayView file) {
  MetafileRecord record(1, file);
  EmfHeader header;
  const quint32 size = record.u32(4);
  // The last field read below ends at byte 88.
  if (record.u32(0) != 1 || size < 88 || size > quint64(file.size()) ||
      record.u32(40) != 0x464D4520u)  // " EMF"
    return header;
  // Bounds are inclusive pixels; the frame's last hundredth of a millimetre does not count.
  header.bounds = record.rect32(8).normalized().adjusted(0, 0, 1, 1);
  header.frame = record.rect32(24).normalized();
  header.devicePixels = QSize(record.i32(72), record.i32(76));
  header.deviceMillimetres = QSize(record.i32(80), record.i32(84));
  header.valid = !record.overrun();
  return header;
}

bool MetafileRecords::next(MetafileRecord& record) {
  const qsizetype left = file_.size() - at_;
  if (format_ == Format::Windows) {
    if (left < 6) return false;
    // Widened before doubling, or 0x80000000 words would wrap to zero.
    const qint64 size = qint64(qFromLittleEndian<quint32>(file_.data() + at_)) * 2;
    const quint16 function = qFromLittleEndian<quint16>(file_.data() + at_ + 4);
    if (size < 6 || size > left || function == 0) return false;  // 0: the end record
    record = MetafileRecord(function, file_.sliced(at_, size));
    at_ += size;
    return true;
  }
  if (left < 8) return false;
  const quint32 type = qFromLittleEndian<quint32>(file_.data() + at_);
  const quint32 size = qFromLittleEndian<quint32>(file_.data() + at_ + 4);
  // Here the size is in bytes and includes the type and size fields; the minimum of 8 also makes
  // each step advance.
  if (size < 8 || size > quint64(left) || type == 14) return false;  // 14: EMR_EOF
  record = MetafileRecord(type, file_.sliced(at_, size));
  at_ += size;
  return true;
}
