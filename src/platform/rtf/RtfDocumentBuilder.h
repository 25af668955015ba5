#pragma once

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTable>
#include <vector>

class QTextDocument;

// Writes what the reader finds into a QTextDocument: runs of text, paragraph ends, pictures and
// simple tables. Text is collected and inserted in runs of one format, which keeps large files
// fast.
class RtfDocumentBuilder {
 public:
  // One table row as \trowd and \cellx describe it.
  struct RowDefinition {
    std::vector<int> cellRightEdges;  // twips
    bool borders = false;
    QColor borderColor;
  };

  explicit RtfDocumentBuilder(QTextDocument& document);

  void addText(QStringView text, const QTextCharFormat& format);
  void addImage(const QImage& image, QSizeF size, const QTextCharFormat& format);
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
};
