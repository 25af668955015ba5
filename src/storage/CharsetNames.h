#pragma once

#include <QString>
#include <QStringView>

// The names of the character sets a font can ask for, ANSI_CHARSET (0) to OEM_CHARSET (255).

// The name when there is one, otherwise the number in decimal.
QString CharsetToText(int charset);
// A name (case ignored), else a whole number as TextToInteger reads it.
int TextToCharset(QStringView text);
