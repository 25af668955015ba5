#pragma once

#include <QString>

// The folder of the running program's own file, with a trailing "/". Every path of the program
// is this folder joined with a fixed relative name.
QString ProgramFolder();

// Tests point the program at a temporary folder; an empty text returns to the real one.
void SetProgramFolderForTesting(const QString& folder);

// Relative names, joined with "/" and case kept.
inline constexpr const char* kFeedRelativePath = "KorvelTV/XML/TV_KORVEL.XML";
inline constexpr const char* kPagePrefixRelativePath = "KorvelTV/XML/TV_KORVEL_PUB_";
