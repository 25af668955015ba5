/*
 * Converts between Windows-1252 bytes and Unicode text through one table for the range where the
 * page differs from Latin-1: decoding indexes it, encoding searches it for the character.
 * DecodeByByteOrderMark picks the decoder by the first bytes and falls back to Windows-1252, which
 * gives a character for every byte.
 */
#include "common/TextEncodings.h"

#include <QStringDecoder>
#include <array>

namespace {
// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  return decoder.decode(bytes);
}
}  // namespace

char16_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

QString DecodeWindows1252(QByteArrayView bytes) {
  // One byte gives exactly one UTF-16 unit, so the size is known and the loop fills every position
  // left uninitialised here.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i)
    out[i] = QChar(Windows1252ToUnicode(static_cast<unsigned char>(bytes[i])));
  return text;
}

QByteArray EncodeWindows1252(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      bytes.append(static_cast<char>(u));
      continue;
    }
    char byte = '?';
    for (size_t i = 0; i < kHighControls.size(); ++i) {
      if (kHighControls[i] == u) {
        byte = static_cast<char>(0x80 + i);
        break;
      }
    }
    bytes.append(byte);
  }
  return bytes;
}

QString DecodeByByteOrderMark(QByteArrayView bytes) {
  if (bytes.startsWith("\xFF\xFE")) return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
  if (bytes.startsWith("\xFE\xFF")) return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return decodeWith(QStringConverter::Utf8, bytes.sliced(3));
  return DecodeWindows1252(bytes);
}
