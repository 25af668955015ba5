#include "pages/RtfCodePages.h"

#include <array>

#include "platform/TextEncodings.h"

namespace {
#include "pages/RtfCodePageTables.inc"
}  // namespace

int RtfCodePageOfCharset(int charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 2:
      return kRtfSymbolCodePage;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      return 0;
  }
}

char16_t RtfDecodeByte(int codePage, unsigned char byte) {
  if (codePage == kRtfSymbolCodePage) return byte >= 0x20 ? kSymbol[byte - 0x20] : byte;
  if (byte < 0x80) return byte;
  switch (codePage) {
    case 1250:
      return kCp1250[byte - 0x80];
    case 1251:
      return kCp1251[byte - 0x80];
    case 1253:
      return kCp1253[byte - 0x80];
    case 1254:
      return kCp1254[byte - 0x80];
    case 1257:
      return kCp1257[byte - 0x80];
    default:
      return Windows1252ToUnicode(byte);
  }
}
