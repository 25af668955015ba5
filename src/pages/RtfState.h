#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "pages/SymbolFonts.h"

// Where the text of the current group goes.
enum class RtfDestination {
  Body,  // shown text (fields' results, \pntext and \listtext included)
  Skip,  // an ignored destination: everything up to its closing brace is dropped
  FontTable,
  ColorTable,
  Picture,
  ListTable,
  List,  // one \list inside the list table
  ListLevel,
  ListLevelText,
  ListOverrides,
  ListOverrideLevel,  // one \lfolevel of an override
  ListText,           // \listtext: shown only when the file has no list table to number from
  ShapeProperty,      // \sp inside a shape's instructions
  ShapePropertyName,
  ShapePropertyValue,   // an \sv: only a picture in it (the shape's own) is shown
  NestedRowProperties,  // \nesttableprops: a nested row's definition, already read ahead; only
                        // its \nestrow, the row's end, counts
};

enum class RtfUnderline { None, Single, Double, Dotted, Dashed, Wave, Word, Thick };
enum class RtfVertical { Normal, Super, Sub };

// Character properties as RTF states them; turned into a QTextCharFormat only when text is shown.
struct RtfCharState {
  int font = -1;                 // index into the font table, -1 when none applies
  int halfPoints = 0;            // \fs; 0 leaves the view's size
  int associatedHalfPoints = 0;  // \afs: the size of right-to-left scripts, 0 for \fs
  int foreground = -1;           // colour-table index, -1 for the automatic colour
  int background = -1;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool hidden = false;
  bool caps = false;
  bool smallCaps = false;
  RtfUnderline underline = RtfUnderline::None;
  RtfVertical vertical = RtfVertical::Normal;
  bool operator==(const RtfCharState&) const = default;
};

// \ql and \qr are the page's left and right whatever the paragraph's direction; without either a
// paragraph starts where its direction begins.
enum class RtfAlignment { Start, Left, Center, Right, Justify };

// One side of a paragraph's or a cell's border.
struct RtfBorder {
  bool on = false;
  int width = 15;  // \brdrw, twips
  int color = -1;  // \brdrcf
  bool isDouble = false;
  bool operator==(const RtfBorder&) const = default;
};
enum RtfSide { kTop, kLeft, kBottom, kRight };

// Shading as RTF states it: a pattern colour laid over a fill colour at a share in 1/10000.
struct RtfShading {
  int fill = -1;     // \cbpat, \clcbpat
  int pattern = -1;  // \cfpat, \clcfpat
  int share = 0;     // \shading, \clshdng
  bool operator==(const RtfShading&) const = default;
};

enum class RtfTabKind { Left, Center, Right, Decimal };
struct RtfTab {
  int position = 0;  // twips from the left indent's origin
  RtfTabKind kind = RtfTabKind::Left;
  char16_t leader = 0;
  bool operator==(const RtfTab&) const = default;
};

// Paragraph properties, in twips where RTF gives lengths.
struct RtfParaState {
  RtfAlignment alignment = RtfAlignment::Start;
  bool rightToLeft = false;  // \rtlpar
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  int lineSpacing = 0;  // \sl: 0 single, >0 at least, <0 exactly (unless \slmult)
  bool lineMultiple = false;
  int tableLevel = 0;    // \intbl, \itap: 0 outside tables, 1 the outer one, 2 one in its cell...
  int listOverride = 0;  // \ls
  int listLevel = 0;     // \ilvl
  bool pageBreakBefore = false;  // \pagebb
  int style = 0;                 // \s
  bool contextualSpace = false;  // \contextualspace
  RtfShading shading;
  RtfBorder borders[4];  // by RtfSide
  std::vector<RtfTab> tabs;
  bool operator==(const RtfParaState&) const = default;
};

// Everything a group saves on '{' and restores on '}'.
struct RtfGroupState {
  RtfDestination destination = RtfDestination::Body;
  RtfCharState chars;
  RtfParaState para;
  int unicodeSkip = 1;  // \uc
};

struct RtfFont {
  QString name;
  int codePage = 0;  // 0: the document's \ansicpg
  SymbolFont symbol = SymbolFont::None;
};
