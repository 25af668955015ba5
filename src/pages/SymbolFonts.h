#pragma once

#include <QString>
#include <QStringView>

// Fonts whose characters are pictures rather than letters: a byte in them (0x20..0xFF), or the
// private-use character Word writes for it (U+F020..U+F0FF), means the picture at that place of
// the font. Pages show them as the Unicode characters that look the same, in a font that has
// those (the fonts themselves are Windows' and not on the TV).
enum class SymbolFont { None, Symbol, Wingdings, Wingdings2, Wingdings3, Webdings };

// The symbol font a font name stands for; None for fonts of letters.
SymbolFont SymbolFontOfName(QStringView name);

// What the font shows for one character: the Unicode character of a byte or private-use
// character; 0 when the font has nothing there or nothing Unicode matches; any other character
// as it is.
char32_t SymbolFontCharacter(SymbolFont font, char32_t code);

// Text written in the font as the characters it shows.
QString SymbolFontText(SymbolFont font, QStringView text);

// The family the characters are shown in: it has the symbols, arrows and Greek of the tables.
inline constexpr char16_t kSymbolFontFamily[] = u"DejaVu Sans";
