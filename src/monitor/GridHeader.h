#pragma once

#include <QHeaderView>

#include "monitor/MonitorScale.h"

class GridColumnsModel;

// The heading row of the ride grid: each heading in its column's heading font, colour and
// alignment, on the heading colour, as flat cells with a thin edge between them.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(QWidget* parent = nullptr);

  // Headings at the monitor's scale: fonts, height and edges.
  void SetScale(const MonitorScale& scale) { scale_ = scale; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;
  // Columns change only by dragging: a double click (on a divider it would fit the column to its
  // contents) and the wheel do nothing.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const GridColumnsModel* Columns() const;

  MonitorScale scale_;
};
