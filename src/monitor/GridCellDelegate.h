#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Hands the drawing of every data cell to the window's cell-drawing handler.
class GridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Handler = std::function<void(QPainter&, const QStyleOptionViewItem&, const QModelIndex&)>;
  explicit GridCellDelegate(Handler handler, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  Handler handler_;
};
