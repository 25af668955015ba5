#include "platform/CodePageConverter.h"

#include <windows.h>

char16_t DecodeOneCharacter(const CodePageName& page, QByteArrayView bytes, bool* incomplete) {
  const UINT codePage = static_cast<UINT>(page.windows);
  if (incomplete != nullptr) {
    *incomplete =
        bytes.size() == 1 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes.front())) != 0;
    if (*incomplete) return 0;
  }
  wchar_t out[4] = {};
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), out, 4);
  if (length != 1) return 0;
  const char16_t c = static_cast<char16_t>(out[0]);
  // Bytes a page leaves undefined come back as the substitute, a private-use character or, where
  // Windows keeps the byte as it is, the C1 control of its number.
  if (c == u'\uFFFD' || c == 0x1A || (c >= 0xF700 && c <= 0xF8FF)) return 0;
  if (bytes.size() == 1 && c >= 0x80 && c <= 0x9F && page.windows != 28591) return 0;
  return c;
}
