#pragma once

#include <QHeaderView>

class GridColumnsModel;

// The heading row of the ride grid: each heading in its column's heading font, colour and
// alignment, on the heading colour, as flat cells with a thin edge between them.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(QWidget* parent = nullptr);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;

 private:
  const GridColumnsModel* Columns() const;
};
