#pragma once

#include <QByteArrayView>

// The system's converters of the code pages that pages are written in. Each system has its own
// file: CodePageConverter_<system>.cpp (ICU through Qt on Linux; Windows' own tables there, as
// Qt on Windows has no ICU).
struct CodePageName {
  const char* icu;  // ICU's name: "windows-1252", "Shift_JIS"
  int windows;      // Windows' number: 1252, 932
};

// What the page makes of a few bytes as one UTF-16 character; 0 when they are not one. With
// incomplete given, it says whether the bytes only start a character (a lead byte alone).
char16_t DecodeOneCharacter(const CodePageName& page, QByteArrayView bytes,
                            bool* incomplete = nullptr);
