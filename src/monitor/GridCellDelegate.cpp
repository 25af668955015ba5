/*
 * Forwards cell painting to the stored handler without calling the base class, so an empty handler
 * draws nothing.
 */
#include "monitor/GridCellDelegate.h"

GridCellDelegate::GridCellDelegate(Handler handler, QObject* parent)
    : QStyledItemDelegate(parent), handler_(std::move(handler)) {}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  if (handler_) handler_(*painter, option, index);
}
