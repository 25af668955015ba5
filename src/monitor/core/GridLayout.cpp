/*
 * Converts font heights to point sizes and back, and builds the layout of a first start. That
 * layout comes from a table with one row per column, in display order, from which the cell and
 * heading settings are both filled. Nothing is kept between calls.
 */
#include "monitor/core/GridLayout.h"

#include <cmath>

// Height -29 at 96 pixels per inch gives 29 * 72 / 96 = 21.75, so 22; SetSize(22) gives 29.33 and
// so -29 again.
int TFont::Size(int pixelsPerInch) const {
  return static_cast<int>(std::lround(-static_cast<double>(Height) * 72.0 / pixelsPerInch));
}

void TFont::SetSize(int size, int pixelsPerInch) {
  Height = -static_cast<int>(std::lround(static_cast<double>(size) * pixelsPerInch / 72.0));
}

TFont DefaultCellFont() { return TFont{}; }

TFont DefaultTitleFont() {
  TFont font;
  font.Style.fsBold = true;
  return font;
}

GridLayout DefaultGridLayout(int opmerkingWidth, int ritnummerWidth) {
  struct ColumnDefault {
    const char* field;
    const char* caption;
    TAlignment alignment;
    int width;
  };
  // DisplayCycle::InterTimer renames positions 0 to 5, so the ride number must stay last to keep
  // its heading.
  const ColumnDefault defaults[] = {
      {"Datum", "Datum", TAlignment::taCenter, 111},
      {"Tijdstip", "Tijdstip", TAlignment::taCenter, 125},
      {"Verwacht", "Verwacht", TAlignment::taCenter, 153},
      {"Reiziger", "Reiziger", TAlignment::taLeftJustify, 355},
      {"Wagen", "Wagen", TAlignment::taCenter, 139},
      {"Opmerking", "Opmerking", TAlignment::taLeftJustify, opmerkingWidth},
      {"Ritnummer", "Rit", TAlignment::taLeftJustify, ritnummerWidth},
  };
  GridLayout layout;
  layout.TitleFont = DefaultTitleFont();
  layout.Color = clBlack;
  for (const ColumnDefault& column_default : defaults) {
    TColumn column;
    column.Alignment = column_default.alignment;
    column.Color = layout.Color;
    column.FieldName = QString::fromLatin1(column_default.field);
    column.Font = DefaultCellFont();
    column.Title.Alignment = column_default.alignment;
    column.Title.Caption = QString::fromLatin1(column_default.caption);
    column.Title.Color = clBtnFace;
    column.Title.Font = layout.TitleFont;
    column.Width = column_default.width;
    layout.Columns.push_back(column);
  }
  return layout;
}
