#include "pages/RtfCharsets.h"

#include <array>

namespace {
struct Charset {
  int charset;
  int codePage;
};

// Windows' charsets and the Mac ones (77 and up) that Word for the Mac and TextEdit write.
constexpr std::array<Charset, 31> kCharsets = {{
    {2, kRtfSymbolCodePage},
    {77, 10000},  // Mac Roman
    {78, 10001},  // Mac Japanese
    {79, 10003},  // Mac Korean
    {80, 10008},  // Mac Simplified Chinese
    {81, 10002},  // Mac Traditional Chinese
    {83, 10005},  // Mac Hebrew
    {84, 10004},  // Mac Arabic
    {85, 10006},  // Mac Greek
    {86, 10081},  // Mac Turkish
    {87, 10021},  // Mac Thai
    {88, 10029},  // Mac Central European
    {89, 10007},  // Mac Cyrillic
    {128, 932},   // Shift JIS
    {129, 949},   // Hangul
    {134, 936},   // GB2312
    {136, 950},   // Big5
    {161, 1253},  // Greek
    {162, 1254},  // Turkish
    {163, 1258},  // Vietnamese
    {177, 1255},  // Hebrew
    {178, 1256},  // Arabic
    {179, 1256},  // Arabic (traditional)
    {180, 1256},  // Arabic (user)
    {181, 1255},  // Hebrew (user)
    {186, 1257},  // Baltic
    {204, 1251},  // Cyrillic
    {222, 874},   // Thai
    {238, 1250},  // Central European
    {254, 437},   // PC 437
    {255, 850},   // OEM
}};
}  // namespace

int RtfCodePageOfCharset(int charset) {
  for (const Charset& entry : kCharsets)
    if (entry.charset == charset) return entry.codePage;
  return 0;
}
