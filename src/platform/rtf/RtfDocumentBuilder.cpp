#include "platform/rtf/RtfDocumentBuilder.h"

#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTableFormat>
#include <QUrl>

namespace {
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
  if (format != pendingFormat_) {
    flush();
    pendingFormat_ = format;
  }
  pending_.append(text);
  paragraphEmpty_ = false;
}

void RtfDocumentBuilder::addImage(const QImage& image, QSizeF size, const QTextCharFormat& format) {
  flush();
  const QString name = QStringLiteral("rtf-picture:%1").arg(++imageCount_);
  document_.addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat imageFormat;
  imageFormat.merge(format);
  imageFormat.setName(name);
  imageFormat.setWidth(size.width());
  imageFormat.setHeight(size.height());
  cursor_.insertImage(imageFormat);
  paragraphEmpty_ = false;
}

void RtfDocumentBuilder::endParagraph(const QTextBlockFormat& format) {
  flush();
  cursor_.setBlockFormat(format);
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
    if (table_->rows() >= kMaxRows) return;
    flush();
    table_->appendRows(1);
    ++row_;
    column_ = 0;
    rowEnded_ = false;
    cellEnded_ = false;
    cursor_ = table_->cellAt(row_, column_).firstCursorPosition();
    paragraphEmpty_ = true;
    return;
  }
  if (cellEnded_) {
    cellEnded_ = false;
    // A row may hold more cells than the first one defined; widen the table rather than lose text.
    if (column_ >= table_->columns() && table_->columns() < kMaxColumns) table_->appendColumns(1);
    column_ = std::min(column_, table_->columns() - 1);
    cursor_ = table_->cellAt(row_, column_).firstCursorPosition();
    paragraphEmpty_ = true;
  }
}

void RtfDocumentBuilder::startTable(const RowDefinition& row) {
  flush();
  const int columns = std::clamp(int(row.cellRightEdges.size()), 1, kMaxColumns);
  QTextTableFormat format;
  format.setCellPadding(2);
  format.setCellSpacing(0);
  format.setBorderCollapse(true);
  format.setAlignment(Qt::AlignLeft);
  if (row.borders) {
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    if (row.borderColor.isValid()) format.setBorderBrush(row.borderColor);
  } else {
    format.setBorder(0);
  }
  QList<QTextLength> widths;
  int left = 0;
  for (int i = 0; i < columns && i < int(row.cellRightEdges.size()); ++i) {
    const int right = row.cellRightEdges[size_t(i)];
    widths.append(
        QTextLength(QTextLength::FixedLength, std::max(1, right - left) / kTwipsPerPixel));
    left = right;
  }
  if (widths.size() == columns) format.setColumnWidthConstraints(widths);
  table_ = cursor_.insertTable(1, columns, format);
  row_ = 0;
  column_ = 0;
  rowEnded_ = false;
  cellEnded_ = false;
  cursor_ = table_->cellAt(0, 0).firstCursorPosition();
  paragraphEmpty_ = true;
}

void RtfDocumentBuilder::leaveTable() {
  flush();
  table_ = nullptr;
  cursor_.movePosition(QTextCursor::End);
  paragraphEmpty_ = true;
}

void RtfDocumentBuilder::endCell(const QTextBlockFormat& format, const RowDefinition& row) {
  setInTable(true, row);
  flush();
  cursor_.setBlockFormat(format);
  ++column_;
  cellEnded_ = true;
}

void RtfDocumentBuilder::endRow() {
  if (table_ == nullptr) return;
  flush();
  rowEnded_ = true;
}
