#pragma once

// Which code page a font's \fcharset stands for, as Windows and the Mac word processors write it.

// Not a real code page: bytes of a font with its own character set (\fcharset2: Symbol,
// Wingdings...), which the font's table in SymbolFonts turns into Unicode.
inline constexpr int kRtfSymbolCodePage = 42;

// The code page of \fcharsetN; 0 when the font takes the document's \ansicpg (0, the ANSI set,
// and 1, the default one, do), and for charsets no word processor writes.
int RtfCodePageOfCharset(int charset);
