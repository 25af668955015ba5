#pragma once

#include <QString>
#include <QStringView>

#include "common/TColor.h"

// The colour names of the window framework: the sixteen standard colours, four extra ones, the
// system colours (0xFF0000nn, nn the system colour index) and clNone / clDefault.

// The name when the table has one, otherwise the number in decimal.
QString ColorToText(TColor color);
// A name (case ignored), else a whole number as TextToInteger reads it (so -1 for any other text).
TColor TextToColor(QStringView text);
