#pragma once

#include <QString>
#include <array>
#include <memory>

struct CodePageName;

// The code pages that RTF text bytes (\'hh and plain 8-bit text) are written in, decoded by the
// system's converters (platform/CodePageConverter.h). Files name them through \ansicpgN and per
// font through \fcharsetN or \cpgN.
class RtfCodePage {
 public:
  // The page, made once for the whole program; a page this program cannot read is Windows-1252.
  static const RtfCodePage& get(int codePage);

  int number() const { return number_; }
  // A byte that starts a two-byte character (Japanese, Chinese, Korean pages).
  bool isLeadByte(unsigned char byte) const { return rows_[byte] != nullptr; }
  // One byte alone; 0 for bytes the page leaves undefined.
  char16_t byte(unsigned char byte) const { return bytes_[byte]; }
  // A lead byte and its trail; 0 when the trail does not complete a character.
  char16_t pair(unsigned char lead, unsigned char trail) const {
    return rows_[lead] != nullptr ? (*rows_[lead])[trail] : 0;
  }

 private:
  using Row = std::array<char16_t, 256>;
  RtfCodePage(int number, const CodePageName& converter);

  int number_;
  Row bytes_{};
  std::array<std::unique_ptr<Row>, 256> rows_;
};

// Turns bytes into text one at a time, as the reader meets them: a lead byte waits for its
// trail, which may come as \'hh or as a plain character.
class RtfByteDecoder {
 public:
  // Appends what the byte completes, if anything.
  void decode(int codePage, unsigned char byte, QString& out);
  bool waiting() const { return lead_ != 0; }
  // Anything but a byte ends a character: a lead byte left waiting is dropped.
  void reset() { lead_ = 0; }

 private:
  const RtfCodePage* page_ = nullptr;
  int codePage_ = 0;  // as asked for: an unknown page gives Windows-1252's table
  unsigned char lead_ = 0;
};
