#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <optional>
#include <vector>

#include "feed/Brello.h"
#include "monitor/core/GridLayout.h"

// The grid's columns over the ride table's model: column i of this model is the layout's column i
// and shows the source column of its field (no field of that name: empty cells). The view's
// header keeps the display order, so a column moved by dragging keeps its index here.
//
// Row changes of the source reach the view as row removals and insertions, never as a reset of
// the whole model, so the header keeps the widths and order the user gave the columns.
class GridColumnsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit GridColumnsModel(QAbstractItemModel& source, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Replaces every column; the view's header starts afresh in this order.
  void SetColumns(std::vector<TColumn> columns);
  const std::vector<TColumn>& Columns() const { return columns_; }
  const TColumn& Column(int index) const { return columns_.at(static_cast<size_t>(index)); }
  void SetCaption(int index, const QString& caption);
  // The ride-table field a column shows, if its field name is one.
  std::optional<BrelloField> Field(int index) const;

 private:
  void SourceAboutToReset();
  void SourceReset();
  void SourceChanged();

  QAbstractItemModel& source_;
  std::vector<TColumn> columns_;
  std::vector<int> sourceColumns_;  // -1: no such field
  int rows_ = 0;
};
