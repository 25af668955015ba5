#include "monitor/GridStyle.h"

#include <QFontMetricsF>
#include <cmath>

namespace {
// The system colour indexes of the dispatch world and the palette roles that stand for them.
QPalette::ColorRole RoleOfSystemColor(int index) {
  switch (index) {
    case 5:  // window
      return QPalette::Base;
    case 8:  // window text
      return QPalette::WindowText;
    case 9:  // caption text
      return QPalette::WindowText;
    case 13:  // highlight
      return QPalette::Highlight;
    case 14:  // highlight text
      return QPalette::HighlightedText;
    case 15:  // button face
      return QPalette::Button;
    case 16:  // button shadow
      return QPalette::Mid;
    case 18:  // button text
      return QPalette::ButtonText;
    case 20:  // button highlight
      return QPalette::Light;
    case 21:  // 3D dark shadow
      return QPalette::Dark;
    case 23:  // info text
      return QPalette::ToolTipText;
    case 24:  // info background
      return QPalette::ToolTipBase;
    default:
      return QPalette::Window;
  }
}
}  // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
  const auto bits = static_cast<std::uint32_t>(color);
  if ((bits & 0xFF000000u) == 0xFF000000u)
    return palette.color(QPalette::Active, RoleOfSystemColor(static_cast<int>(bits & 0xFFu)));
  return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                static_cast<int>((bits >> 16) & 0xFFu));
}

QFont ToQFont(const TFont& font) {
  QFont result(font.Name);
  int pixels = font.Height < 0 ? -font.Height : font.Height;
  if (font.Height > 0) {
    // The cell height includes the leading; take the character height the font gives it.
    QFont probe(font.Name);
    probe.setPixelSize(100);
    const qreal ratio = QFontMetricsF(probe).height() / 100.0;
    if (ratio > 0) pixels = static_cast<int>(std::lround(font.Height / ratio));
  }
  result.setPixelSize(pixels > 0 ? pixels : 1);
  result.setBold(font.Style.fsBold);
  result.setItalic(font.Style.fsItalic);
  result.setUnderline(font.Style.fsUnderline);
  result.setStrikeOut(font.Style.fsStrikeOut);
  if (font.Pitch == TFontPitch::fpFixed) result.setFixedPitch(true);
  return result;
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight;
    case TAlignment::taCenter:
      return Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}
