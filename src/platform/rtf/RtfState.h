#pragma once

#include <QColor>
#include <QString>
#include <optional>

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
  ListText,  // \listtext: shown only when the file has no list table to number from
};

enum class RtfUnderline { None, Single, Double, Dotted, Dashed, Wave, Word, Thick };
enum class RtfVertical { Normal, Super, Sub };

// Character properties as RTF states them; turned into a QTextCharFormat only when text is shown.
struct RtfCharState {
  int font = -1;        // index into the font table, -1 when none applies
  int halfPoints = 0;   // \fs; 0 leaves the view's size
  int foreground = -1;  // colour-table index, -1 for the automatic colour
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

enum class RtfAlignment { Left, Center, Right, Justify };

// Paragraph properties, in twips where RTF gives lengths.
struct RtfParaState {
  RtfAlignment alignment = RtfAlignment::Left;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  int lineSpacing = 0;  // \sl: 0 single, >0 at least, <0 exactly (unless \slmult)
  bool lineMultiple = false;
  bool inTable = false;
  int listOverride = 0;  // \ls
  int listLevel = 0;     // \ilvl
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
};
