/*
 * Turns a stream of text runs, pictures, paragraph ends and table events into edits at one cursor
 * in a QTextDocument. Text waits in a buffer until the format changes or a structural step needs
 * the cursor, so each such step flushes first to keep the document in reading order. Table calls
 * mostly set flags: the next row or cell is entered only when content or a cell end arrives for
 * it. The row and column counters then decide where the cursor goes.
 */
#include "platform/rtf/RtfDocumentBuilder.h"

#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTableFormat>
#include <QUrl>

namespace {
// 1440 twips to the inch at 96 pixels to the inch gives 15.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxColumns = 64;
constexpr int kMaxRows = 4096;
}  // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument& document)
    : document_(document), cursor_(&document) {}

void RtfDocumentBuilder::flush() {
  if (pending_.isEmpty()) return;
  cursor_.insertText(pending_, pendingFormat_);
  pending_.clear();
}

void RtfDocumentBuilder::addText(QStringView text, const QTextCharFormat& format) {
  if (text.isEmpty()) return;
  // The buffer must go out under the old format before pendingFormat_ changes, since flush()
  // inserts everything with that one format.
  if (format != pendingFormat_) {
    flush();
    pendingFormat_ = format;
  }
  pending_.append(text);
  paragraphEmpty_ = false;
}

QString RtfDocumentBuilder::addImage(const QImage& image, QSizeF size,
                                     const QTextCharFormat& format) {
  flush();
  const QString name = QStringLiteral("rtf-picture:%1").arg(++imageCount_);
  // The transparent pixel keeps the name resolvable; the space taken on the page comes from the
  // width and height set below.
  if (image.isNull()) {
    static const QImage standIn = [] {
      QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
      clear.fill(Qt::transparent);
      return clear;
    }();
    document_.addResource(QTextDocument::ImageResource, QUrl(name), standIn);
  } else {
    document_.addResource(QTextDocument::ImageResource, QUrl(name), image);
  }
  QTextImageFormat imageFormat;
  imageFormat.merge(format);
  imageFormat.setName(name);
  imageFormat.setWidth(size.width());
  imageFormat.setHeight(size.height());
  cursor_.insertImage(imageFormat);
  paragraphEmpty_ = false;
  return name;
}

void RtfDocumentBuilder::endParagraph(const QTextBlockFormat& format) {
  flush();
  cursor_.setBlockFormat(format);
  // The new block starts with the same format, which the next paragraph end replaces. finish()
  // inserts no block, so the document gains no empty last paragraph.
  cursor_.insertBlock(format);
  paragraphEmpty_ = true;
}

void RtfDocumentBuilder::finish(const QTextBlockFormat& format) {
  flush();
  cursor_.setBlockFormat(format);
}

void RtfDocumentBuilder::setInTable(bool inTable, const RowDefinition& row) {
  if (!inTable) {
    if (table_ != nullptr) leaveTable();
    return;
  }
  if (table_ == nullptr) {
    startTable(row);
    return;
  }
  if (rowEnded_) {
    // At the limit rowEnded_ stays set and the cursor stays put, so later text continues where the
    // last row left off.
    if (table_->rows() >= kMaxRows) return;
    flush();
    table_->appendRows(1);
    ++row_;
    column_ = 0;
    rowEnded_ = false;
    cellEnded_ = false;
    formatRow(row);
    moveToCell();
    return;
  }
  if (cellEnded_) {
    cellEnded_ = false;
    // A row may hold more cells than the first one defined; widen the table rather than lose text.
    if (column_ >= table_->columns() && table_->columns() < kMaxColumns) {
      table_->appendColumns(1);
      // No vertical merge is running in a new column, hence -1.
      mergeStartRow_.resize(size_t(table_->columns()), -1);
    }
    column_ = std::min(column_, table_->columns() - 1);
    moveToCell();
  }
}

void RtfDocumentBuilder::moveToCell() {
  const QTextTableCell cell = table_->cellAt(row_, column_);
  // A cell covered by a merge adds its (normally empty) text after the merged cell's.
  const bool covered = cell.row() != row_ || cell.column() != column_;
  cursor_ = covered ? cell.lastCursorPosition() : cell.firstCursorPosition();
  paragraphEmpty_ = true;
}

void RtfDocumentBuilder::formatRow(const RowDefinition& row) {
  const int columns = std::min(int(row.cells.size()), table_->columns());
  for (int i = 0; i < columns; ++i) {
    const CellDefinition& definition = row.cells[size_t(i)];
    QTextTableCell cell = table_->cellAt(row_, i);
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    if (definition.background.isValid()) format.setBackground(definition.background);
    const auto side = [&](int index, auto setWidth, auto setBrush) {
      const QPen& pen = definition.borders[size_t(index)];
      if (pen.style() == Qt::NoPen) return;
      (format.*setWidth)(pen.widthF());
      (format.*setBrush)(pen.brush());
    };
    side(0, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderBrush);
    side(1, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderBrush);
    side(2, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderBrush);
    side(3, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderBrush);
    cell.setFormat(format);
  }
  // Merging waits until all formats are set; otherwise a covered position would resolve to the
  // merged cell and overwrite its format.
  for (int i = 0; i < columns; ++i) {
    const CellDefinition& definition = row.cells[size_t(i)];
    if (definition.horizontal == Merge::First) {
      int span = 1;
      while (i + span < columns && row.cells[size_t(i + span)].horizontal == Merge::Continued)
        ++span;
      if (span > 1) table_->mergeCells(row_, i, 1, span);
    }
    if (size_t(i) >= mergeStartRow_.size()) continue;
    if (definition.vertical == Merge::First) {
      mergeStartRow_[size_t(i)] = row_;
    } else if (definition.vertical == Merge::Continued && mergeStartRow_[size_t(i)] >= 0) {
      // The merge grows row by row from its start: begun in row 2, it spans 2 rows at row 3 and 3
      // rows at row 4.
      const int first = mergeStartRow_[size_t(i)];
      const QTextTableCell top = table_->cellAt(first, i);
      table_->mergeCells(first, i, row_ - first + 1, top.columnSpan());
    } else {
      mergeStartRow_[size_t(i)] = -1;
    }
  }
}

void RtfDocumentBuilder::startTable(const RowDefinition& row) {
  flush();
  const int columns = std::clamp(int(row.cells.size()), 1, kMaxColumns);
  QTextTableFormat format;
  format.setCellPadding(2);
  format.setCellSpacing(0);
  format.setBorderCollapse(true);
  format.setAlignment(Qt::AlignLeft);
  // Borders are the cells' own, as RTF gives them.
  format.setBorder(0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  QList<QTextLength> widths;
  int left = 0;
  for (int i = 0; i < columns && i < int(row.cells.size()); ++i) {
    const int right = row.cells[size_t(i)].rightEdge;
    // Right edges become widths: edges 1500 and 4500 give 100 and 200 pixels. An edge that does
    // not advance still gets one twip.
    widths.append(
        QTextLength(QTextLength::FixedLength, std::max(1, right - left) / kTwipsPerPixel));
    left = right;
  }
  // An empty row definition still makes one column but yields no width, so no constraints are set
  // then.
  if (widths.size() == columns) format.setColumnWidthConstraints(widths);
  table_ = cursor_.insertTable(1, columns, format);
  row_ = 0;
  column_ = 0;
  rowEnded_ = false;
  cellEnded_ = false;
  mergeStartRow_.assign(size_t(columns), -1);
  formatRow(row);
  moveToCell();
}

void RtfDocumentBuilder::leaveTable() {
  flush();
  table_ = nullptr;
  cursor_.movePosition(QTextCursor::End);
  paragraphEmpty_ = true;
}

void RtfDocumentBuilder::endCell(const QTextBlockFormat& format, const RowDefinition& row) {
  // Enters the cell even if it had no content, so consecutive cell ends each advance one column.
  setInTable(true, row);
  flush();
  const QTextTableCell cell = table_->cellAt(row_, column_);
  // A covered cell must not restyle the merged cell's paragraph.
  if (cell.row() == row_ && cell.column() == column_) cursor_.setBlockFormat(format);
  ++column_;
  cellEnded_ = true;
}

void RtfDocumentBuilder::endRow() {
  if (table_ == nullptr) return;
  flush();
  // The next row is appended only when more table content comes, so a table does not end in an
  // empty row.
  rowEnded_ = true;
}
