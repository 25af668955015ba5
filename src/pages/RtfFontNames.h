#pragma once

#include <QString>
#include <QStringList>

// The families to ask for a font the page names, best first. Windows names a font once per
// script ("Arial CE", "Arial Cyr", "Times New Roman Greek") and maps those to the font itself;
// Office's fonts (Calibri, Cambria) and the Windows core fonts have metric-compatible free
// versions (Carlito, Caladea, Liberation), which keep the author's line breaks where the
// original is not installed.
QStringList RtfFontFamilies(const QString& name);
