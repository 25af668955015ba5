#pragma once

// The single-byte code pages that RTF text bytes (\'hh and plain 8-bit text) are written in.
// Files name them through \ansicpgN and per font through \fcharsetN or \cpgN.

inline constexpr int kRtfSymbolCodePage = 42;  // the Symbol font's own encoding

// The code page that a font's \fcharset stands for (0, ANSI, is Windows-1252 as in Windows);
// 0 when the charset means "use the document's".
int RtfCodePageOfCharset(int charset);

// One byte of a single-byte code page as Unicode. Code pages without a table of ours (the
// multi-byte East-Asian ones among them) read as Windows-1252, which is what this program's files
// are written in.
char16_t RtfDecodeByte(int codePage, unsigned char byte);
