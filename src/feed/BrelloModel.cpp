/*
 * Presents the ride table as rows and columns without keeping a copy: cells are read from the
 * table when asked for. The table's signals come in pairs, which become the begin and end calls
 * that Qt requires around a model change. The model holds only a reference, so the table must
 * outlive it.
 */
#include "feed/BrelloModel.h"

#include "feed/RideDisplay.h"

BrelloModel::BrelloModel(const Brello& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  connect(&table_, &Brello::aboutToReset, this, &BrelloModel::beginResetModel);
  connect(&table_, &Brello::reset, this, &BrelloModel::endResetModel);
  connect(&table_, &Brello::aboutToAppend, this,
          [this](int row) { beginInsertRows(QModelIndex(), row, row); });
  connect(&table_, &Brello::appended, this, [this](int) { endInsertRows(); });
}

// A valid parent is a cell, and cells of a flat table have no children.
int BrelloModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.RecordCount();
}

int BrelloModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kBrelloFieldCount;
}

QVariant BrelloModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid()) return {};
  if (index.row() >= table_.RecordCount() || index.column() >= kBrelloFieldCount) return {};
  return DisplayText(table_.ride(index.row()), static_cast<BrelloField>(index.column()), Locale);
}

QVariant BrelloModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= kBrelloFieldCount) return {};
  return FieldName(static_cast<BrelloField>(section));
}
