/*
 * Builds a character table for each code page through the system's converter, then decodes RTF
 * text bytes by looking them up in it. A page is made when it is first asked for and kept in a
 * static map, so the references that decoders hold stay valid. The decoder keeps a lead byte
 * between calls and joins it to the byte that follows.
 */
#include "pages/RtfCodePages.h"

#include <mutex>
#include <unordered_map>

#include "pages/RtfCharsets.h"
#include "platform/CodePageConverter.h"

namespace {
struct Converter {
  int codePage;
  CodePageName name;
};

// ICU's names and Windows' numbers. The Mac pages that ICU lacks read as the page whose letters
// stand on the same bytes: Mac Japanese, Korean and Chinese as their Windows pages, Mac Hebrew and
// Arabic as the ISO ones, Mac Thai as Windows' Thai.
constexpr Converter kConverters[] = {
    {874, {"windows-874", 874}},
    {932, {"Shift_JIS", 932}},
    {936, {"windows-936", 936}},
    {949, {"windows-949", 949}},
    {950, {"windows-950", 950}},
    {1250, {"windows-1250", 1250}},
    {1251, {"windows-1251", 1251}},
    {1252, {"windows-1252", 1252}},
    {1253, {"windows-1253", 1253}},
    {1254, {"windows-1254", 1254}},
    {1255, {"windows-1255", 1255}},
    {1256, {"windows-1256", 1256}},
    {1257, {"windows-1257", 1257}},
    {1258, {"windows-1258", 1258}},
    {437, {"ibm-437", 437}},
    {850, {"ibm-850", 850}},
    {10000, {"macintosh", 10000}},
    {10001, {"Shift_JIS", 932}},
    {10002, {"windows-950", 950}},
    {10003, {"windows-949", 949}},
    {10004, {"ISO-8859-6", 28596}},
    {10005, {"ISO-8859-8", 28598}},
    {10006, {"x-mac-greek", 10006}},
    {10007, {"x-mac-cyrillic", 10007}},
    {10008, {"windows-936", 936}},
    {10021, {"windows-874", 874}},
    {10029, {"x-mac-centraleurroman", 10029}},
    {10081, {"x-mac-turkish", 10081}},
    {kRtfSymbolCodePage, {"ISO-8859-1", 28591}},
};

}  // namespace

RtfCodePage::RtfCodePage(int number, const CodePageName& converter) : number_(number) {
  for (int b = 0; b < 256; ++b) {
    const char lead = char(b);
    bool incomplete = false;
    // Bytes below 0x80 are taken as ASCII without asking the converter, so they cannot become lead
    // bytes and 0x5C stays a backslash in Shift_JIS.
    bytes_[size_t(b)] =
        b < 0x80 ? char16_t(b) : DecodeOneCharacter(converter, {&lead, 1}, &incomplete);
    if (!incomplete) continue;
    auto row = std::make_unique<Row>();
    // Entries below 0x40 keep the zero of the fresh row, which pair() returns as no character.
    for (int trail = 0x40; trail < 256; ++trail) {
      const char pair[2] = {lead, char(trail)};
      (*row)[size_t(trail)] = DecodeOneCharacter(converter, {pair, 2});
    }
    rows_[size_t(b)] = std::move(row);
  }
}

const RtfCodePage& RtfCodePage::get(int codePage) {
  static std::mutex mutex;
  static std::unordered_map<int, std::unique_ptr<RtfCodePage>> pages;
  const Converter* found = nullptr;
  for (const Converter& converter : kConverters)
    if (converter.codePage == codePage) found = &converter;
  // Runs before the lock, since std::mutex must not be locked twice by one thread. The recursion
  // ends because 1252 is in the table.
  if (found == nullptr) return get(1252);

  const std::lock_guard lock(mutex);
  std::unique_ptr<RtfCodePage>& page = pages[codePage];
  if (!page) page.reset(new RtfCodePage(codePage, found->name));
  return *page;
}

void RtfByteDecoder::decode(int codePage, unsigned char byte, QString& out) {
  if (page_ == nullptr || codePage != codePage_) {
    page_ = &RtfCodePage::get(codePage);
    codePage_ = codePage;
    lead_ = 0;
  }
  if (lead_ != 0) {
    // A byte that completes no pair is not lost: after 0x81, a space drops the lead and is then
    // appended by itself.
    const char16_t c = page_->pair(lead_, byte);
    lead_ = 0;
    if (c != 0) {
      out.append(QChar(c));
      return;
    }
  }
  if (page_->isLeadByte(byte)) {
    lead_ = byte;
    return;
  }
  if (const char16_t c = page_->byte(byte)) out.append(QChar(c));
}
