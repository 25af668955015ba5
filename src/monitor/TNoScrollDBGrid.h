#pragma once

#include <QTableView>

// The ride grid: a table view that never shows a scroll bar and never gives room to one, however
// many rows or columns it holds. Rows beyond the bottom and columns beyond the right edge are
// simply out of sight.
class TNoScrollDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TNoScrollDBGrid(QWidget* parent = nullptr);
};
