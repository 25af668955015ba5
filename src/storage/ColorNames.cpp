/*
 * Translates between colour values and their names with one table that serves both directions.
 * Writing takes the first entry with the value, reading the entry with the name, and both fall
 * back to a decimal number when the table has no match.
 */
#include "storage/ColorNames.h"

#include <array>
#include <cstdint>

#include "storage/StorageValues.h"

namespace {
struct ColorName {
  std::uint32_t value;
  const char* name;
};

// High byte shared by the system colours; the index is or-ed in, so index 15 makes 0xFF00000F,
// clBtnFace.
constexpr std::uint32_t kSystem = 0xFF000000u;

// The first entry of a value is the name written; later ones are only read.
constexpr ColorName kColorNames[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {kSystem | 0, "clScrollBar"},
    {kSystem | 1, "clBackground"},
    {kSystem | 2, "clActiveCaption"},
    {kSystem | 3, "clInactiveCaption"},
    {kSystem | 4, "clMenu"},
    {kSystem | 5, "clWindow"},
    {kSystem | 6, "clWindowFrame"},
    {kSystem | 7, "clMenuText"},
    {kSystem | 8, "clWindowText"},
    {kSystem | 9, "clCaptionText"},
    {kSystem | 10, "clActiveBorder"},
    {kSystem | 11, "clInactiveBorder"},
    {kSystem | 12, "clAppWorkSpace"},
    {kSystem | 13, "clHighlight"},
    {kSystem | 14, "clHighlightText"},
    {kSystem | 15, "clBtnFace"},
    {kSystem | 16, "clBtnShadow"},
    {kSystem | 17, "clGrayText"},
    {kSystem | 18, "clBtnText"},
    {kSystem | 19, "clInactiveCaptionText"},
    {kSystem | 20, "clBtnHighlight"},
    {kSystem | 21, "cl3DDkShadow"},
    {kSystem | 22, "cl3DLight"},
    {kSystem | 23, "clInfoText"},
    {kSystem | 24, "clInfoBk"},
    {kSystem | 26, "clHotLight"},
    {kSystem | 27, "clGradientActiveCaption"},
    {kSystem | 28, "clGradientInactiveCaption"},
    {kSystem | 29, "clMenuHighlight"},
    {kSystem | 30, "clMenuBar"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {0x808080, "clDkGray"},
    {0xC0C0C0, "clLtGray"},
};

}  // namespace

QString ColorToText(TColor color) {
  // Compared as unsigned 32-bit, so that entries with the top bit set match whatever sign TColor
  // carries.
  const auto value = static_cast<std::uint32_t>(color);
  // Table order matters: 0x808080 meets clGray before clDkGray, so a file that said clDkGray is
  // written back as clGray.
  for (const ColorName& entry : kColorNames)
    if (entry.value == value) return QString::fromLatin1(entry.name);
  // 0x123456 has no entry and goes out as "1193046".
  return QString::number(color);
}

TColor TextToColor(QStringView text) {
  for (const ColorName& entry : kColorNames)
    if (text.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0)
      return static_cast<TColor>(entry.value);
  // Only decimal digits count here: a hexadecimal form such as "$00FF00" gives -1, and so does a
  // name with a blank before it.
  return TextToInteger(text);
}
