#pragma once

#include <QAbstractTableModel>
#include <QLocale>

#include "feed/Brello.h"

// The ride table as an item model for the grid: one row per ride, one column per field in table
// order (column index == static_cast<int>(BrelloField)). DisplayRole gives DisplayText; the
// header's DisplayRole gives the field name. Follows the table's resets and appends.
class BrelloModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit BrelloModel(const Brello& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  const Brello& table() const { return table_; }
  QLocale Locale = QLocale::system();

 private:
  const Brello& table_;
};
