#pragma once

#include <QPen>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QTextTable>
#include <array>
#include <functional>
#include <vector>

class QTextDocument;

// Writes what the reader finds into a QTextDocument: runs of text, paragraph ends, pictures and
// tables, a table nested in another's cell included. Text is collected and inserted in runs of one
// format, which keeps large files fast.
class RtfDocumentBuilder {
 public:
  enum class Merge { None, First, Continued };
  // One cell as \clcbpat, \clbrdr*, \clmgf.. and \cellx describe it, colours resolved.
  struct CellDefinition {
    int rightEdge = 0;  // twips
    QColor background;  // invalid: none
    std::array<QPen, 4> borders{QPen(Qt::NoPen), QPen(Qt::NoPen), QPen(Qt::NoPen),
                                QPen(Qt::NoPen)};  // by RtfSide
    Merge horizontal = Merge::None;
    Merge vertical = Merge::None;
  };
  // One table row as \trowd and \cellx describe it.
  struct RowDefinition {
    std::vector<CellDefinition> cells;
    Qt::Alignment alignment = Qt::AlignLeft;  // \trql, \trqc, \trqr: a table's first row's holds
    int minHeight = 0;  // \trrh, twips: the row is at least this tall (an exact height too)
  };

  // Tables nest this deep at most: a deeper one is left to the caller to write as lines of text
  // in the deepest cell there is. Each nesting level costs layout time for all it holds.
  static constexpr int kMaxTableDepth = 4;
  // Beyond this many tables inside other tables, further ones are lines of text as well.
  static constexpr int kMaxNestedTables = 256;

  // `rowAt` gives the definition of the row that begins at a table level (1 the outermost); it is
  // asked once for each row, when the row's first content arrives.
  using RowSource = std::function<const RowDefinition&(int level)>;
  RtfDocumentBuilder(QTextDocument& document, RowSource rowAt);

  void addText(QStringView text, const QTextCharFormat& format);
  // Adds the picture under a name of its own, which it returns. A null image stands for one
  // decoded later: the document shows nothing there meanwhile, in the picture's size.
  // A floating picture stands at the left or right edge with the text flowing beside it.
  QString addImage(const QImage& image, QSizeF size, const QTextCharFormat& format,
                   QTextFrameFormat::Position side = QTextFrameFormat::InFlow);
  // Ends the current paragraph, giving it the properties that held at its end; an empty one is a
  // line of its characters' size.
  void endParagraph(const QTextBlockFormat& format, const QTextCharFormat& charFormat);
  // The paragraph being written is in a table this deep (0: in none); called before its content.
  // Tables are started, and ones deeper left, to get there.
  void setTableLevel(int level);
  // End a cell or a row of the table at `level`, leaving any deeper one. False when there is no
  // table that deep to end it in (one beyond the nesting limits, or none at all).
  bool endCell(int level, const QTextBlockFormat& format);
  bool endRow(int level);
  void finish(const QTextBlockFormat& format);
  // The distance between the default tab stops, in pixels.
  void setDefaultTabStop(double pixels);

  // How deep in tables the text now goes.
  int tableDepth() const { return table_ == nullptr ? 0 : int(outer_.size()) + 1; }

  // The television shows the first screen of a page, never the rest. A page that holds this many
  // lines one below the other (paragraphs and table rows outside tables; each at least a line)
  // or this many characters goes far below any screen's end: what follows is not built.
  static constexpr int kMaxStackedLines = 4096;
  static constexpr qsizetype kMaxCharacters = qsizetype(1) << 18;
  bool full() const {
    return closed_ || stackedLines_ >= kMaxStackedLines || characters_ >= kMaxCharacters;
  }

  // The television shows the first printed page: at a page break everything is built, and what
  // follows is left out.
  void endPage();
  // Whether anything has been written that shows: text, a picture or a table.
  bool hasContent() const { return hasContent_; }

  bool paragraphIsEmpty() const { return paragraphEmpty_; }

 private:
  void flush();
  // Content after a table starts a paragraph of its own: see leaveTable().
  void leaveBlockAfterTable();
  // Drops the space between this paragraph and the one before when they share a style and either
  // asks for that (\contextualspace).
  void applyContextualSpacing(QTextBlockFormat& format, int style, bool contextual);
  void startTable(const RowDefinition& row);
  void leaveTable();
  void advanceInTable();
  void formatRow(const RowDefinition& row);
  // Makes the row being started at least this tall.
  void holdRowHeight(int twips);
  void moveToCell();
  // Merges the area when no cell merged before reaches out of it.
  bool merge(int row, int column, int rows, int columns);
  bool canAppendColumn() const;
  int tableColumn();
  void addEdge(int edge);
  void applyColumnWidths();

  QTextDocument& document_;
  QTextCursor cursor_;
  QString pending_;
  QTextCharFormat pendingFormat_;
  bool paragraphEmpty_ = true;
  bool inBlockAfterTable_ = false;
  // The paragraph ended last, for the spacing between paragraphs of one style.
  QTextBlock lastParagraph_;
  int lastStyle_ = 0;
  bool lastContextual_ = false;
  int imageCount_ = 0;
  int stackedLines_ = 0;
  qsizetype characters_ = 0;
  bool hasContent_ = false;
  bool closed_ = false;

  RowSource rowAt_;
  // The innermost table being written; the tables around it wait in outer_, outermost first.
  QTextTable* table_ = nullptr;
  int row_ = 0;
  int column_ = 0;
  bool rowEnded_ = false;
  bool cellEnded_ = false;
  // The table's columns are cut at every cell edge any of its rows gave (twips, ascending).
  std::vector<int> edges_;
  std::vector<int> cellStart_;      // by cell of the current row: its first table column
  std::vector<int> mergeStartRow_;  // by column: the row a vertical merge began in, -1 none
  // A nested table's room: the width of the outer cell it stands in (twips), 0 for the outer
  // table, which keeps its widths.
  int room_ = 0;
  struct OuterTable {
    QTextTable* table;
    int row;
    int column;
    bool rowEnded;
    bool cellEnded;
    std::vector<int> edges;
    std::vector<int> cellStart;
    std::vector<int> mergeStartRow;
    int room;
  };
  std::vector<OuterTable> outer_;
  int nestedTables_ = 0;
};
