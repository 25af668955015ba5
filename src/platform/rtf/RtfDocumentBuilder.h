#pragma once

#include <QPen>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QTextTable>
#include <array>
#include <vector>

class QTextDocument;

// Writes what the reader finds into a QTextDocument: runs of text, paragraph ends, pictures and
// simple tables. Text is collected and inserted in runs of one format, which keeps large files
// fast.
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
  };

  explicit RtfDocumentBuilder(QTextDocument& document);

  void addText(QStringView text, const QTextCharFormat& format);
  // Adds the picture under a name of its own, which it returns. A null image stands for one
  // decoded later: the document shows nothing there meanwhile, in the picture's size.
  // A floating picture stands at the left or right edge with the text flowing beside it.
  QString addImage(const QImage& image, QSizeF size, const QTextCharFormat& format,
                   QTextFrameFormat::Position side = QTextFrameFormat::InFlow);
  // Ends the current paragraph, giving it the properties that held at its end.
  void endParagraph(const QTextBlockFormat& format);
  // The paragraph being written is inside a table (or not); called before its content.
  void setInTable(bool inTable, const RowDefinition& row);
  void endCell(const QTextBlockFormat& format, const RowDefinition& row);
  void endRow();
  void finish(const QTextBlockFormat& format);

  bool paragraphIsEmpty() const { return paragraphEmpty_; }

 private:
  void flush();
  void startTable(const RowDefinition& row);
  void leaveTable();
  void formatRow(const RowDefinition& row);
  void moveToCell();
  int tableColumn();
  void addEdge(int edge);
  void applyColumnWidths();

  QTextDocument& document_;
  QTextCursor cursor_;
  QString pending_;
  QTextCharFormat pendingFormat_;
  bool paragraphEmpty_ = true;
  int imageCount_ = 0;

  QTextTable* table_ = nullptr;
  int row_ = 0;
  int column_ = 0;
  bool rowEnded_ = false;
  bool cellEnded_ = false;
  // The table's columns are cut at every cell edge any of its rows gave (twips, ascending).
  std::vector<int> edges_;
  std::vector<int> cellStart_;      // by cell of the current row: its first table column
  std::vector<int> mergeStartRow_;  // by column: the row a vertical merge began in, -1 none
};
