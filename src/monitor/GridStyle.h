#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "monitor/core/GridLayout.h"

// How the grid layout's colours, fonts and alignments look on screen.

// A plain colour as it stands; a system colour from the given palette (window text, button face,
// info text and the other roles that have a counterpart).
QColor ToQColor(TColor color, const QPalette& palette);

// The font of a layout. A negative height is the character height in pixels, which is what
// Qt's pixel size means; a positive height is the cell height, leading included.
QFont ToQFont(const TFont& font);

// The horizontal alignment of a cell or heading text.
Qt::Alignment ToQtAlignment(TAlignment alignment);
