/*
 * Cuts RTF bytes into tokens one call at a time, with pos_ as the only thing that moves. next()
 * deals with braces and plain text itself and hands a backslash to readControl(), which also
 * consumes a word's parameter and delimiting space. Token names can be views into the input, so
 * that buffer has to outlive them. The bytes after \bin are raw data: the caller takes them with
 * readBinary() before asking for the next token.
 */
#include "pages/RtfTokenizer.h"

#include <climits>

namespace {
// ASCII only, whatever the locale: a byte above 0x7F ends a control word instead of extending it.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

RtfToken RtfTokenizer::next() {
  RtfToken token;
  const qsizetype size = data_.size();
  // Bare line ends carry no meaning in RTF; skip them here so Text tokens never hold them.
  while (pos_ < size && (data_[pos_] == '\r' || data_[pos_] == '\n')) ++pos_;
  // A fresh token is of kind End, so every call after the last byte gives End again.
  if (pos_ >= size) return token;
  const char c = data_[pos_];
  if (c == '{') {
    ++pos_;
    token.kind = RtfToken::Kind::GroupOpen;
    return token;
  }
  if (c == '}') {
    ++pos_;
    token.kind = RtfToken::Kind::GroupClose;
    return token;
  }
  if (c == '\\') return readControl();
  const qsizetype start = pos_;
  while (pos_ < size) {
    const char d = data_[pos_];
    if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n') break;
    ++pos_;
  }
  token.kind = RtfToken::Kind::Text;
  token.name = data_.sliced(start, pos_ - start);
  return token;
}

RtfToken RtfTokenizer::readControl() {
  RtfToken token;
  const qsizetype size = data_.size();
  ++pos_;  // the backslash
  if (pos_ >= size) return token;
  const char c = data_[pos_];
  if (isLetter(c)) {
    const qsizetype start = pos_;
    while (pos_ < size && isLetter(data_[pos_])) ++pos_;
    token.kind = RtfToken::Kind::Word;
    // An overlong word cannot be one we know; keep a prefix that no known word equals.
    token.name = data_.sliced(start, std::min(pos_ - start, kMaxWordLength + 1));
    qsizetype p = pos_;
    bool negative = false;
    // A minus belongs to the number only when a digit follows: \li-20 gives -20, while in \b-x the
    // hyphen is left as text.
    if (p < size && data_[p] == '-' && p + 1 < size && isDigit(data_[p + 1])) {
      negative = true;
      ++p;
    }
    if (p < size && isDigit(data_[p])) {
      long long value = 0;
      int digits = 0;
      while (p < size && isDigit(data_[p])) {
        // Digits past the eleventh are counted but not added, so value cannot overflow before it
        // is clamped.
        if (digits < kMaxParamDigits + 1) value = value * 10 + (data_[p] - '0');
        ++digits;
        ++p;
      }
      if (negative) value = -value;
      if (digits > kMaxParamDigits || value > INT_MAX) value = negative ? INT_MIN : INT_MAX;
      if (value < INT_MIN) value = INT_MIN;
      token.hasParam = true;
      token.param = static_cast<int>(value);
      pos_ = p;
    }
    // Just one space is the delimiter; a second one is text to show.
    if (pos_ < size && data_[pos_] == ' ') ++pos_;
    return token;
  }
  if (c == '\'') {
    ++pos_;
    int value = 0;
    int digits = 0;
    while (digits < 2 && pos_ < size) {
      const int h = hexValue(data_[pos_]);
      if (h < 0) break;
      value = value * 16 + h;
      ++digits;
      ++pos_;
    }
    if (digits < 2) {
      // A broken escape stands for nothing; what follows it reads as ordinary text.
      token.kind = RtfToken::Kind::Text;
      token.name = QByteArrayView();
      return token;
    }
    token.kind = RtfToken::Kind::Hex;
    token.hex = static_cast<unsigned char>(value);
    return token;
  }
  // A backslash before a line end means \par. Of CR LF only the CR is taken here; next() skips the
  // LF, so one paragraph ends, not two.
  if (c == '\r' || c == '\n') {
    ++pos_;
    token.kind = RtfToken::Kind::Word;
    token.name = "par";
    return token;
  }
  ++pos_;
  token.kind = RtfToken::Kind::Symbol;
  token.symbol = c;
  return token;
}

QByteArrayView RtfTokenizer::readBinary(qint64 count) {
  const qsizetype left = data_.size() - pos_;
  const qsizetype take = count <= 0 ? 0 : (count > left ? left : static_cast<qsizetype>(count));
  QByteArrayView bytes = data_.sliced(pos_, take);
  pos_ += take;
  return bytes;
}
