#pragma once

#include <QColor>
#include <QImage>

// The colours a page is drawn in on the wall, whose screen is black: the automatic colour, and
// the author's colours that would hardly show on what is behind them. Contrast is measured as
// WCAG 2 does, from the colours' relative luminance.

// What stands behind everything the page does not shade or highlight itself.
inline const QColor kPageBackground{0, 0, 0};

// 0 for black, 1 for white, from the sRGB channels made linear.
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for a colour on itself, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// The automatic colour of text, borders and leaders: black or white, whichever stands out more
// from what is behind them.
QColor AutomaticColour(const QColor& behind);

// An author's colour as it is drawn on `behind`: as it is when it stands out at least 3:1,
// otherwise lighter (darker on a light backdrop) in its own hue until it stands out 4.5:1. A grey
// has no hue to keep and takes the automatic colour, so the explicit black LibreOffice and Google
// Docs write on every run shows as text without a colour does.
QColor ReadableColour(const QColor& colour, const QColor& behind);

// A picture as it is drawn on `behind`: as it is, unless it lets `behind` show through and most of
// its ink would hardly show on it (less than 3:1, as for text): then on a plate of its own size in
// black or white, whichever stands out more from that ink, as a dark logo without a ground shows
// on the black screen.
QImage OnAReadableGround(const QImage& picture, const QColor& behind);
