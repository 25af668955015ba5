/*
 * Translates between character set numbers and names through one table, searched from the top in
 * both directions. A number without an entry travels as decimal digits.
 */
#include "storage/CharsetNames.h"

#include "storage/StorageValues.h"

namespace {
struct CharsetName {
  int value;
  const char* name;
};

constexpr CharsetName kCharsetNames[] = {
    {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};
}  // namespace

QString CharsetToText(int charset) {
  for (const CharsetName& entry : kCharsetNames)
    if (entry.value == charset) return QString::fromLatin1(entry.name);
  // 2 gives "SYMBOL_CHARSET", but 3 has no entry and gives "3".
  return QString::number(charset);
}

int TextToCharset(QStringView text) {
  for (const CharsetName& entry : kCharsetNames)
    if (text.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) return entry.value;
  // Reads "3" back as 3; text that is neither a listed name nor a number gives -1.
  return TextToInteger(text);
}
