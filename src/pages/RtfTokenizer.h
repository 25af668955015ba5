#pragma once

#include <QByteArrayView>

// One lexical unit of an RTF stream.
struct RtfToken {
  enum class Kind { End, GroupOpen, GroupClose, Word, Symbol, Hex, Text };
  Kind kind = Kind::End;
  QByteArrayView name;    // Word: the letters (truncated when absurdly long); Text: the bytes
  bool hasParam = false;  // Word
  int param = 0;          // Word: the numeric parameter, clamped to the int range
  char symbol = 0;        // Symbol: the character after the backslash
  unsigned char hex = 0;  // Hex: the byte of \'hh
};

// Splits RTF bytes into tokens. Never reads past the end and always advances, so a loop over
// next() ends on any input.
class RtfTokenizer {
 public:
  explicit RtfTokenizer(QByteArrayView data) : data_(data) {}

  RtfToken next();
  // The raw bytes of \binN: at most what is left of the input.
  QByteArrayView readBinary(qint64 count);
  qsizetype position() const { return pos_; }
  // What is still to be read, for reading ahead without moving on.
  QByteArrayView remaining() const { return data_.sliced(pos_); }

  static constexpr qsizetype kMaxWordLength = 32;
  static constexpr int kMaxParamDigits = 10;

 private:
  RtfToken readControl();

  QByteArrayView data_;
  qsizetype pos_ = 0;
};
