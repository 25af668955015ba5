#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "common/TColor.h"

// The layout of the ride grid as the layout file keeps it: its columns in display order, the
// heading font and the background colour. The monitor window applies it to its view; the settings
// storage reads and writes it.

// Character sets by their numbers.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum class TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};

struct TFontStyles {
  bool fsBold = false;
  bool fsItalic = false;
  bool fsUnderline = false;
  bool fsStrikeOut = false;
  bool operator==(const TFontStyles&) const = default;
};

struct TFont {
  int Charset = ANSI_CHARSET;
  TColor Color = clWindowText;
  int Height = -29;  // negative: the character height in pixels
  QString Name = QStringLiteral("Arial");
  int Orientation = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
  TFontStyles Style;

  // The point size at the given pixels per inch: minus the height times 72 / ppi, rounded.
  int Size(int pixelsPerInch = 96) const;
  void SetSize(int size, int pixelsPerInch = 96);
  bool operator==(const TFont&) const = default;
};

struct TColumnTitle {
  TAlignment Alignment = TAlignment::taLeftJustify;
  QString Caption;
  TColor Color = clBtnFace;
  TFont Font;
  bool operator==(const TColumnTitle&) const = default;
};

struct TColumn {
  TAlignment Alignment = TAlignment::taLeftJustify;
  TColumnButtonStyle ButtonStyle = TColumnButtonStyle::cbsAuto;
  TColor Color = clBlack;
  int DropDownRows = 7;
  bool Expanded = false;
  QString FieldName;
  TFont Font;
  TImeMode ImeMode = TImeMode::imDontCare;
  QString ImeName;
  QStringList PickList;
  bool ReadOnly = true;
  TColumnTitle Title;
  int Width = 64;  // pixels; -1 for a column that is not shown
  bool Visible = true;
  bool operator==(const TColumn&) const = default;
};

struct GridLayout {
  std::vector<TColumn> Columns;
  TFont TitleFont;
  TColor Color = clBlack;
  bool operator==(const GridLayout&) const = default;
};

// The grid's cell font and heading font as the monitor window's form gives them.
TFont DefaultCellFont();
TFont DefaultTitleFont();

// The layout of a first start. The last two columns take the widths their fields ask for, which
// depend on the cell font's metrics and so are passed in.
GridLayout DefaultGridLayout(int opmerkingWidth, int ritnummerWidth);
