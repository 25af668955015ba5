#include "platform/CodePageConverter.h"

#include <QStringDecoder>

char16_t DecodeOneCharacter(const CodePageName& page, QByteArrayView bytes, bool* incomplete) {
  QStringDecoder decoder(page.icu);
  const QString text = decoder(bytes);
  if (incomplete != nullptr) *incomplete = text.isEmpty() && !decoder.hasError();
  if (decoder.hasError() || text.size() != 1) return 0;
  const char16_t c = text.front().unicode();
  // ICU marks bytes the page leaves undefined with its substitute or a private-use character.
  if (c == u'\uFFFD' || c == 0x1A || (c >= 0xF700 && c <= 0xF8FF)) return 0;
  return c;
}
