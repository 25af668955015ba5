#pragma once

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "pages/RtfCodePages.h"
#include "pages/RtfDocumentBuilder.h"
#include "pages/RtfListTable.h"
#include "pages/RtfPicture.h"
#include "pages/RtfState.h"
#include "pages/RtfTokenizer.h"

class QTextDocument;

// Reads RTF into a QTextDocument. One pass over the tokens with an explicit stack of group
// states: no recursion, so nesting depth costs memory only up to kMaxDepth.
class RtfParser {
 public:
  // With `deferred`, PNG and JPEG pictures are not decoded but listed there for the caller.
  RtfParser(QByteArrayView data, QTextDocument& document, RtfDeferredPictures* deferred = nullptr);
  void run();

  static constexpr int kMaxDepth = 512;
  // \itap beyond this is taken as this; tables that deep are lines of text anyway.
  static constexpr int kMaxTableLevel = 255;

 private:
  // RtfParser.cpp: the token loop, groups and text.
  void openGroup();
  void closeGroup();
  void endDestination(RtfDestination ended, RtfDestination parent);
  void handleText(QByteArrayView bytes);
  void handleByte(unsigned char byte);
  void emitDecoded(int codePage, unsigned char byte);
  void emitChar(char16_t c);
  void emitBodyText(QStringView text);
  void emitImage();
  void beginBodyContent();
  void endParagraph();
  bool skipFallback();
  int codePage() const;
  SymbolFont symbolFont(int fontIndex) const;
  QTextCharFormat markerFormat(int fontIndex);
  QTextCharFormat charFormat();
  QTextBlockFormat blockFormat() const;
  void setTabStops(QTextBlockFormat& format) const;
  std::optional<QColor> color(int index) const;

  // RtfControlWords.cpp: what each control word does.
  void handleWord(const RtfToken& token);
  void handleSymbol(char symbol);
  bool handleDestinationWord(QByteArrayView name);
  bool handleCharWord(QByteArrayView name, bool hasParam, int param);
  bool handleParaWord(QByteArrayView name, bool hasParam, int param);
  bool handlePictureWord(QByteArrayView name, int param);
  bool handleListWord(QByteArrayView name, int param);
  bool handleBorderWord(QByteArrayView name, bool hasParam, int param);
  bool handleTabWord(QByteArrayView name, int param);
  bool handleShapeWord(QByteArrayView name, int param);
  void applyToBorders(const std::function<void(RtfBorder&)>& change);
  std::optional<QColor> shadingColor(const RtfShading& shading) const;
  // The border's pen; without a colour of its own, or one that hardly shows on `behind`, it
  // takes a colour that stands out from it.
  QPen borderPen(const RtfBorder& border, const QColor& behind) const;
  // What stands behind text written now: its highlight, its paragraph's or its cell's shading.
  std::optional<QColor> backdrop() const;
  // The shading of the cell text goes to now, if it has one.
  std::optional<QColor> cellShading() const;

  // RtfTableWords.cpp: table rows and cells, nested ones included.
  bool handleTableWord(QByteArrayView name, int param);
  bool handleRowDefinitionWord(QByteArrayView name, int param);
  void endCellDefinition(int rightEdge);
  const RtfDocumentBuilder::RowDefinition& rowDefinition(int level);
  void readNestedRowAhead(int level);
  void endNestedCell();
  void endNestedRow();

  RtfTokenizer tokenizer_;
  RtfDeferredPictures* deferred_;
  RtfDocumentBuilder builder_;
  std::vector<RtfGroupState> stack_;
  RtfGroupState state_;
  int depth_ = 0;
  int overflow_ = 0;  // braces beyond kMaxDepth, which open and close nothing
  bool started_ = false;
  bool finished_ = false;
  bool star_ = false;
  int fallbackLeft_ = 0;  // bytes still to skip after \u
  RtfByteDecoder decoder_;

  int ansiCodePage_ = 1252;
  int defaultFont_ = 0;
  int defaultTab_ = 720;  // \deftab, twips
  int footnotes_ = 0;     // the marks \chftn numbered so far
  QHash<int, RtfFont> fonts_;
  int fontIndex_ = 0;
  RtfFont fontBeingRead_;
  std::vector<std::optional<QColor>> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  RtfListTable lists_;
  QString levelText_;
  bool levelFontIsLatin_ = true;  // \loch or \hich came last in the list level, not \dbch
  RtfPicture picture_;
  qint64 pixelBudget_ = RtfPicture::kMaxDocumentPixels;
  // The cell being defined, up to its \cellx.
  struct CellState {
    RtfShading shading;
    RtfBorder borders[4];
    RtfDocumentBuilder::Merge horizontal = RtfDocumentBuilder::Merge::None;
    RtfDocumentBuilder::Merge vertical = RtfDocumentBuilder::Merge::None;
  };
  // A table level's row as defined so far, and the cell its text goes to.
  struct TableLevel {
    RtfDocumentBuilder::RowDefinition row;
    CellState cellBeingDefined;
    RtfBorder rowBorders[6];  // \trbrdrt, l, b, r, h, v
    int cellIndex = 0;        // counted in its row
  };
  std::array<TableLevel, RtfDocumentBuilder::kMaxTableDepth> tableLevels_;  // by level - 1
  // Where row and cell definitions go: the outer table's, but a nested row's while it is read
  // ahead.
  TableLevel* defining_ = &tableLevels_[0];
  // Bytes the reading ahead may still go over: a bound on it in files that never end a row.
  qint64 readAheadLeft_ = 0;
  // Where \brdrw, \brdrcf and the style words go: the paragraph's, the cell's or the row's.
  enum class BorderTarget { None, Paragraph, Cell, Row };
  BorderTarget borderTarget_ = BorderTarget::None;
  int borderSide_ =
      0;  // an RtfSide; 4 all four (\box); for rows also 4 inside horizontal, 5 vertical
  RtfTab tabBeingDefined_;
  // Shapes: the property being read and whether the shape showed its own picture.
  QByteArray shapePropertyName_;
  bool shapeShown_ = false;
  int shapeEdges_[4] = {};  // \shpleft, \shptop, \shpright, \shpbottom: twips
  // The page's text width, which says on which side a shape stands.
  int paperWidth_ = 12240;
  int leftMargin_ = 1800;
  int rightMargin_ = 1800;
  bool paragraphStarted_ = false;
  // A \sect was read: the next section starts a new printed page unless it says \sbknone (or
  // \sbkcol: columns are not shown, so a column break stays on the page).
  bool sectionBreakPending_ = false;
  QString textBuffer_;

  RtfCharState cachedChars_;
  std::optional<QColor> cachedBackdrop_;
  QTextCharFormat cachedFormat_;
  bool cacheValid_ = false;
};
