#include "pages/RtfDocumentBuilder.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTableFormat>
#include <QUrl>
#include <algorithm>

#include "pages/RtfBlockProperties.h"

namespace {
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxColumns = 64;
constexpr int kMaxRows = 4096;
constexpr int kMaxRowsForNewColumns = 256;
// Cells a merge may cover, beyond which it is left out: checking them costs time for each.
constexpr int kMaxMergedCells = 4096;
// Frames cost far more to lay out than characters: beyond this many pictures, none floats.
constexpr int kMaxFloats = 256;
}  // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument& document, RowSource rowAt)
    : document_(document), cursor_(&document), rowAt_(std::move(rowAt)) {}

void RtfDocumentBuilder::leaveBlockAfterTable() {
  if (!inBlockAfterTable_) return;
  inBlockAfterTable_ = false;
  cursor_.insertBlock();
}

void RtfDocumentBuilder::flush() {
  if (pending_.isEmpty()) return;
  cursor_.insertText(pending_, pendingFormat_);
  pending_.clear();
}

void RtfDocumentBuilder::endPage() {
  flush();
  closed_ = true;
}

void RtfDocumentBuilder::addText(QStringView text, const QTextCharFormat& format) {
  if (closed_) return;
  text = text.first(std::min(text.size(), std::max<qsizetype>(0, kMaxCharacters - characters_)));
  if (text.isEmpty()) return;
  leaveBlockAfterTable();
  if (format != pendingFormat_) {
    flush();
    pendingFormat_ = format;
  }
  pending_.append(text);
  characters_ += text.size();
  paragraphEmpty_ = false;
  hasContent_ = true;
}

QString RtfDocumentBuilder::addImage(const QImage& image, QSizeF size,
                                     const QTextCharFormat& format,
                                     QTextFrameFormat::Position side) {
  const QString name = QStringLiteral("rtf-picture:%1").arg(++imageCount_);
  if (closed_) return name;
  flush();
  leaveBlockAfterTable();
  hasContent_ = true;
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
  if (side == QTextFrameFormat::InFlow || imageCount_ > kMaxFloats) {
    cursor_.insertImage(imageFormat);
    paragraphEmpty_ = false;
    return name;
  }
  // A frame of its own floats; it starts a block, so an empty one before it takes no room.
  // It floats beside the paragraph it is anchored to from that paragraph's first line, wherever
  // the anchor stands in the paragraph (AbiWord writes it after the text): so it goes in before
  // text already written, and the paragraph goes on after it.
  const bool afterText = cursor_.block().length() > 1;
  QTextCursor at(cursor_);
  at.movePosition(QTextCursor::StartOfBlock);
  QTextBlockFormat collapsed;
  collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
  QTextFrameFormat frameFormat;
  frameFormat.setPosition(side);
  frameFormat.setBorder(0);
  frameFormat.setPadding(0);
  frameFormat.setMargin(0);
  (side == QTextFrameFormat::FloatLeft ? frameFormat.setRightMargin(8)
                                       : frameFormat.setLeftMargin(8));
  frameFormat.setWidth(size.width());
  frameFormat.setHeight(size.height());
  QTextFrame* frame = at.insertFrame(frameFormat);
  QTextCursor inside = frame->firstCursorPosition();
  inside.insertImage(imageFormat);
  QTextCursor before = frame->firstCursorPosition();
  if (before.movePosition(QTextCursor::PreviousBlock)) before.setBlockFormat(collapsed);
  if (!afterText) {
    cursor_ = frame->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
  }
  return name;
}

void RtfDocumentBuilder::applyContextualSpacing(QTextBlockFormat& format, int style,
                                                bool contextual) {
  const bool follows = lastParagraph_.isValid() && lastParagraph_.next() == cursor_.block() &&
                       lastStyle_ == style && (contextual || lastContextual_);
  if (follows && contextual) format.setTopMargin(0);
  if (follows && lastContextual_) {
    QTextBlockFormat before = lastParagraph_.blockFormat();
    before.setBottomMargin(0);
    QTextCursor(lastParagraph_).setBlockFormat(before);
  }
  lastParagraph_ = cursor_.block();
  lastStyle_ = style;
  lastContextual_ = contextual;
}

void RtfDocumentBuilder::endParagraph(const QTextBlockFormat& format,
                                      const QTextCharFormat& charFormat) {
  if (closed_) return;
  flush();
  leaveBlockAfterTable();
  QTextBlockFormat own = format;
  const bool contextual = format.hasProperty(kRtfContextualStyle);
  applyContextualSpacing(own, contextual ? format.intProperty(kRtfContextualStyle) : 0, contextual);
  if (paragraphEmpty_) {
    // Qt lays out an empty block before a table as nothing; an empty paragraph is a line. The
    // page-break policy it is given changes nothing else.
    own.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor_.setBlockFormat(own);
    // In a table the first block's character format is the cell's own (Qt keeps the cell there):
    // it stays as it is.
    if (table_ == nullptr) cursor_.setBlockCharFormat(charFormat);
  } else {
    cursor_.setBlockFormat(own);
  }
  // The next paragraph gets its own format when it ends; meanwhile it has none, so that a table
  // that follows does not find this one's shading on the block Qt keeps before it.
  cursor_.insertBlock(QTextBlockFormat());
  paragraphEmpty_ = true;
  if (table_ == nullptr) ++stackedLines_;
}

void RtfDocumentBuilder::finish(const QTextBlockFormat& format) {
  if (closed_) return;
  flush();
  cursor_.setBlockFormat(format);
}

void RtfDocumentBuilder::setDefaultTabStop(double pixels) {
  QTextOption option = document_.defaultTextOption();
  option.setTabStopDistance(pixels);
  document_.setDefaultTextOption(option);
}

void RtfDocumentBuilder::setTableLevel(int level) {
  if (closed_) return;
  level = std::clamp(level, 0, kMaxTableDepth);
  if (level == tableDepth() && !rowEnded_ && !cellEnded_) return;
  while (tableDepth() > level) leaveTable();
  if (table_ != nullptr) advanceInTable();
  while (tableDepth() < level) {
    if (table_ != nullptr && nestedTables_ >= kMaxNestedTables) return;
    startTable(rowAt_(tableDepth() + 1));
  }
}

void RtfDocumentBuilder::advanceInTable() {
  if (rowEnded_) {
    if (table_->rows() >= kMaxRows) return;
    flush();
    table_->appendRows(1);
    ++row_;
    column_ = 0;
    rowEnded_ = false;
    cellEnded_ = false;
    formatRow(rowAt_(tableDepth()));
    moveToCell();
    return;
  }
  if (cellEnded_) {
    cellEnded_ = false;
    moveToCell();
  }
}

int RtfDocumentBuilder::tableColumn() {
  // A row may hold more cells than it defined; widen the table rather than lose text.
  while (size_t(column_) >= cellStart_.size()) {
    if (table_->columns() >= kMaxColumns || !canAppendColumn())
      return cellStart_.empty() ? 0 : cellStart_.back();
    table_->appendColumns(1);
    edges_.push_back((edges_.empty() ? 0 : edges_.back()) + 1440);
    mergeStartRow_.push_back(-1);
    cellStart_.push_back(table_->columns() - 1);
  }
  return cellStart_[size_t(column_)];
}

bool RtfDocumentBuilder::canAppendColumn() const {
  // QTextTable leaves its grid broken when it appends a column beside a cell that spans rows.
  const int last = table_->columns() - 1;
  for (int r = 0; r < table_->rows(); ++r)
    if (table_->cellAt(r, last).rowSpan() > 1) return false;
  return true;
}

bool RtfDocumentBuilder::merge(int row, int column, int rows, int columns) {
  if (rows < 1 || columns < 1 || row + rows > table_->rows() ||
      column + columns > table_->columns() || rows * columns > kMaxMergedCells)
    return false;
  // Only cells wholly inside the area are merged: QTextTable's grid does not survive a merge that
  // cuts through a cell merged before.
  for (int r = row; r < row + rows; ++r) {
    for (int c = column; c < column + columns; ++c) {
      const QTextTableCell cell = table_->cellAt(r, c);
      if (cell.row() < row || cell.column() < column || cell.row() + cell.rowSpan() > row + rows ||
          cell.column() + cell.columnSpan() > column + columns)
        return false;
    }
  }
  table_->mergeCells(row, column, rows, columns);
  return true;
}

void RtfDocumentBuilder::moveToCell() {
  const int column = tableColumn();
  const QTextTableCell cell = table_->cellAt(row_, column);
  // A cell covered by a merge adds its (normally empty) text after the merged cell's.
  const bool covered = cell.row() != row_ || cell.column() != column;
  cursor_ = covered ? cell.lastCursorPosition() : cell.firstCursorPosition();
  paragraphEmpty_ = true;
  inBlockAfterTable_ = false;
}

void RtfDocumentBuilder::addEdge(int edge) {
  const auto at = std::lower_bound(edges_.begin(), edges_.end(), edge);
  if (at != edges_.end() && *at == edge) return;
  // Cutting a column splits a cell in every row above: a cost that grows with the rows, kept for
  // the tables pages hold. Further down, a new edge goes to the column it falls in.
  if (int(edges_.size()) >= kMaxColumns || row_ > kMaxRowsForNewColumns) return;
  const int column = int(at - edges_.begin());
  if (column >= table_->columns() && !canAppendColumn()) return;
  edges_.insert(at, edge);
  mergeStartRow_.insert(mergeStartRow_.begin() + column, -1);
  if (column >= table_->columns()) {
    table_->appendColumns(1);
    return;
  }
  // The new column is the left part of one that was there: in the rows already written it joins
  // the cell to its right, which keeps that cell's look. The row being started gets its own.
  table_->insertColumns(column, 1);
  for (int r = 0; r < row_; ++r) {
    QTextTableCell added = table_->cellAt(r, column);
    const QTextTableCell right = table_->cellAt(r, column + 1);
    if (added.row() != r || added.column() != column || added.columnSpan() != 1) continue;
    if (right.row() != r || right.column() != column + 1) continue;
    added.setFormat(right.format().toTableCellFormat());
    merge(r, column, right.rowSpan(), right.columnSpan() + 1);
  }
}

void RtfDocumentBuilder::applyColumnWidths() {
  QTextTableFormat format = table_->format();
  QList<QTextLength> widths;
  int left = 0;
  // A nested table wider than its cell (Word measures it on the page, not in the cell) shares out
  // the cell's width in its columns' proportions, as LibreOffice fits it.
  const int total = edges_.empty() ? 0 : edges_.back();
  const bool fitted = room_ > 0 && total > room_;
  format.setWidth(fitted ? QTextLength(QTextLength::PercentageLength, 100) : QTextLength());
  for (int right : edges_) {
    const int width = std::max(1, right - left);
    widths.append(fitted ? QTextLength(QTextLength::PercentageLength, 100.0 * width / total)
                         : QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
    left = right;
  }
  while (widths.size() < table_->columns()) widths.append(QTextLength());
  format.setColumnWidthConstraints(widths);
  table_->setFormat(format);
}

void RtfDocumentBuilder::holdRowHeight(int twips) {
  // Qt has no row heights: a picture of no width and the height wanted, standing from the top of
  // the first cell's first line, holds the row open below its text.
  const int first = cellStart_.empty() ? 0 : cellStart_.front();
  const QTextTableCell cell = table_->cellAt(row_, first);
  if (cell.row() != row_) return;  // merged with the cell above: its row holds it
  const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
  const double height = twips / kTwipsPerPixel - cellFormat.topPadding() -
                        cellFormat.bottomPadding() - cellFormat.topBorder() -
                        cellFormat.bottomBorder();
  if (height <= 1) return;
  static const QString kStrut = QStringLiteral("rtf-row-height");
  if (document_.resource(QTextDocument::ImageResource, QUrl(kStrut)).isNull()) {
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    document_.addResource(QTextDocument::ImageResource, QUrl(kStrut), clear);
  }
  QTextImageFormat strut;
  strut.setName(kStrut);
  strut.setWidth(0);
  strut.setHeight(height);
  strut.setVerticalAlignment(QTextCharFormat::AlignTop);
  cell.lastCursorPosition().insertImage(strut);
}

void RtfDocumentBuilder::formatRow(const RowDefinition& row) {
  const size_t before = edges_.size();
  for (const CellDefinition& definition : row.cells) addEdge(definition.rightEdge);
  if (edges_.size() != before) applyColumnWidths();

  // Each cell covers the columns from its left neighbour's right edge to its own.
  cellStart_.clear();
  int start = 0;
  for (size_t i = 0; i < row.cells.size(); ++i) {
    const CellDefinition& definition = row.cells[i];
    const auto edge = std::lower_bound(edges_.begin(), edges_.end(), definition.rightEdge);
    const int end = std::clamp(int(edge - edges_.begin()), start, table_->columns() - 1);
    if (start >= table_->columns()) {
      cellStart_.push_back(cellStart_.empty() ? 0 : cellStart_.back());
      continue;
    }
    // Cells merged the older way (\clmrg) join the one before them.
    if (definition.horizontal == Merge::Continued && !cellStart_.empty()) {
      const int first = cellStart_.back();
      cellStart_.push_back(first);
      merge(row_, first, 1, end - first + 1);
      start = end + 1;
      continue;
    }
    cellStart_.push_back(start);
    QTextTableCell cell = table_->cellAt(row_, start);
    // A cell Qt's grid has lost (none there, or one whose end stands before its start after
    // merges it could not follow) takes no format: Qt would walk its fragments without end.
    if (!cell.isValid() || cell.firstPosition() > cell.lastPosition()) {
      start = end + 1;
      continue;
    }
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    if (definition.background.isValid()) format.setBackground(definition.background);
    using F = QTextTableCellFormat;
    const auto side = [&](int index, auto setWidth, auto setBrush, auto setStyle) {
      const QPen& pen = definition.borders[size_t(index)];
      if (pen.style() == Qt::NoPen) {
        (format.*setWidth)(0);
        return;
      }
      (format.*setWidth)(pen.widthF());
      (format.*setBrush)(pen.brush());
      (format.*setStyle)(QTextFrameFormat::BorderStyle_Solid);
    };
    side(0, &F::setTopBorder, &F::setTopBorderBrush, &F::setTopBorderStyle);
    side(1, &F::setLeftBorder, &F::setLeftBorderBrush, &F::setLeftBorderStyle);
    side(2, &F::setBottomBorder, &F::setBottomBorderBrush, &F::setBottomBorderStyle);
    side(3, &F::setRightBorder, &F::setRightBorderBrush, &F::setRightBorderStyle);
    cell.setFormat(format);
    if (end > start) merge(row_, start, 1, end - start + 1);

    const size_t column = size_t(start);
    if (definition.vertical == Merge::First) {
      mergeStartRow_[column] = row_;
    } else if (definition.vertical == Merge::Continued && mergeStartRow_[column] >= 0) {
      const int first = mergeStartRow_[column];
      const QTextTableCell top = table_->cellAt(first, start);
      merge(first, start, row_ - first + 1, std::max(top.columnSpan(), end - start + 1));
    } else {
      mergeStartRow_[column] = -1;
    }
    start = end + 1;
  }
  if (row.minHeight > 0) holdRowHeight(row.minHeight);
}

void RtfDocumentBuilder::startTable(const RowDefinition& row) {
  flush();
  inBlockAfterTable_ = false;
  hasContent_ = true;
  if (table_ != nullptr) {
    // A table in the current cell: the one around it carries on once it ends.
    const int column = tableColumn();
    const int span = table_->cellAt(row_, column).columnSpan();
    const int last = std::min(column + span, int(edges_.size())) - 1;
    const int room =
        last < 0 ? 0 : edges_[size_t(last)] - (column > 0 ? edges_[size_t(column - 1)] : 0);
    outer_.push_back({table_, row_, column_, rowEnded_, cellEnded_, std::move(edges_),
                      std::move(cellStart_), std::move(mergeStartRow_), room_});
    ++nestedTables_;
    room_ = std::max(1, room);
  } else {
    room_ = 0;
  }
  QTextTableFormat format;
  format.setCellPadding(2);
  format.setCellSpacing(0);
  format.setBorderCollapse(true);
  format.setAlignment(row.alignment);
  // Borders are the cells' own, as RTF gives them; Qt draws cell borders only in a table with a
  // border, so the table's own is there but clear.
  format.setBorder(1);
  format.setBorderBrush(Qt::transparent);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  edges_.clear();
  cellStart_.clear();
  for (const CellDefinition& cell : row.cells)
    if (int(edges_.size()) < kMaxColumns) edges_.push_back(cell.rightEdge);
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  // A row without \cellx still gets its text into one cell.
  if (edges_.empty()) edges_.push_back(1440);
  table_ = cursor_.insertTable(1, int(edges_.size()), format);
  applyColumnWidths();
  mergeStartRow_.assign(edges_.size(), -1);
  row_ = 0;
  column_ = 0;
  rowEnded_ = false;
  cellEnded_ = false;
  formatRow(row);
  moveToCell();
}

void RtfDocumentBuilder::leaveTable() {
  flush();
  // What follows goes in the block after the table: in the document, or in the outer cell.
  const int after = table_->lastPosition() + 1;
  if (outer_.empty()) {
    table_ = nullptr;
    rowEnded_ = false;
    cellEnded_ = false;
  } else {
    OuterTable& outer = outer_.back();
    table_ = outer.table;
    row_ = outer.row;
    column_ = outer.column;
    rowEnded_ = outer.rowEnded;
    cellEnded_ = outer.cellEnded;
    edges_ = std::move(outer.edges);
    cellStart_ = std::move(outer.cellStart);
    mergeStartRow_ = std::move(outer.mergeStartRow);
    room_ = outer.room;
    outer_.pop_back();
  }
  cursor_.setPosition(after);
  paragraphEmpty_ = true;
  // Qt keeps a block after every table, and lays it out as nothing while it is empty; a paragraph
  // that follows the table, an empty one too, goes in a block of its own after it.
  inBlockAfterTable_ = true;
}

bool RtfDocumentBuilder::endCell(int level, const QTextBlockFormat& format) {
  if (closed_) return true;
  setTableLevel(level);
  if (tableDepth() != level) return false;
  flush();
  const int column = tableColumn();
  const QTextTableCell cell = table_->cellAt(row_, column);
  if (cell.row() == row_ && cell.column() == column) cursor_.setBlockFormat(format);
  ++column_;
  cellEnded_ = true;
  return true;
}

bool RtfDocumentBuilder::endRow(int level) {
  if (closed_) return true;
  if (level < 1 || tableDepth() < level) return false;
  while (tableDepth() > level) leaveTable();
  flush();
  rowEnded_ = true;
  if (level == 1) ++stackedLines_;
  return true;
}
