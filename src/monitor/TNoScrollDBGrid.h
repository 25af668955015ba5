#pragma once

#include <QTableView>

// The ride grid: a table view that never shows a scroll bar and never gives room to one, however
// many rows or columns it holds. Rows beyond the bottom and columns beyond the right edge are
// simply out of sight. The list never scrolls either: not by the mouse wheel, not by the keyboard,
// not by a current cell moving out of sight; it always shows from the first row and column.
class TNoScrollDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TNoScrollDBGrid(QWidget* parent = nullptr);
  // Lays out the rows that came since the last layout now rather than at the view's next turn of
  // the event loop, so that a list shown right after a new reading is first drawn with its rows.
  void LayOutRowsNow() { executeDelayedItemsLayout(); }

 protected:
  void updateGeometries() override;
  void wheelEvent(QWheelEvent* event) override;
};
