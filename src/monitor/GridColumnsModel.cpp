/*
 * Presents a source model's rows under a configurable set of columns, matched to the source by
 * field name. The row count given to the view is a copy, rows_, which changes only between the
 * begin and end calls that announce the change. Source signals drive those calls: insertions and
 * removals are passed on as they are, a reset becomes a removal followed by an insertion, and
 * other changes become a repaint or, if the count differs, the same removal and insertion.
 */
#include "monitor/GridColumnsModel.h"

#include "feed/RideDisplay.h"
#include "monitor/GridStyle.h"

GridColumnsModel::GridColumnsModel(QAbstractItemModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source), rows_(source.rowCount()) {
  connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this,
          &GridColumnsModel::SourceAboutToReset);
  connect(&source_, &QAbstractItemModel::modelReset, this, &GridColumnsModel::SourceReset);
  connect(&source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
          [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
  connect(&source_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int) {
    // The new count is taken over before endInsertRows, because views may ask for rowCount as soon
    // as that call announces the rows.
    rows_ = source_.rowCount();
    endInsertRows();
  });
  connect(&source_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
  connect(&source_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int, int) {
    rows_ = source_.rowCount();
    endRemoveRows();
  });
  connect(&source_, &QAbstractItemModel::dataChanged, this, &GridColumnsModel::SourceChanged);
  connect(&source_, &QAbstractItemModel::layoutChanged, this, &GridColumnsModel::SourceChanged);
}

int GridColumnsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int GridColumnsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridColumnsModel::data(const QModelIndex& index, int role) const {
  // Checked first because Column throws for an index out of range.
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
  const TColumn& column = Column(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      const int sourceColumn = sourceColumns_[static_cast<size_t>(index.column())];
      if (sourceColumn < 0) return QString();
      return source_.data(source_.index(index.row(), sourceColumn), Qt::DisplayRole);
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToQtAlignment(column.Alignment) | Qt::AlignTop);
    case Qt::FontRole:
      return ToQFont(column.Font);
    default:
      return {};
  }
}

QVariant GridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const TColumnTitle& title = Column(section).Title;
  switch (role) {
    case Qt::DisplayRole:
      return title.Caption;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToQtAlignment(title.Alignment) | Qt::AlignVCenter);
    case Qt::FontRole:
      return ToQFont(title.Font);
    default:
      return {};
  }
}

void GridColumnsModel::SetColumns(std::vector<TColumn> columns) {
  // Here a full reset is intended, unlike for row changes, since the columns themselves are
  // replaced.
  beginResetModel();
  columns_ = std::move(columns);
  sourceColumns_.clear();
  for (const TColumn& column : columns_) {
    const auto field = FieldByName(column.FieldName);
    // The field's enum value doubles as its column number in the source model, so the order of
    // BrelloField and that of the source's columns must stay the same. sourceColumns_ gets one
    // entry per column, in step with columns_.
    sourceColumns_.push_back(field ? static_cast<int>(*field) : -1);
  }
  rows_ = source_.rowCount();
  endResetModel();
}

void GridColumnsModel::SetCaption(int index, const QString& caption) {
  if (index < 0 || index >= columnCount()) return;
  columns_[static_cast<size_t>(index)].Title.Caption = caption;
  Q_EMIT headerDataChanged(Qt::Horizontal, index, index);
}

std::optional<BrelloField> GridColumnsModel::Field(int index) const {
  if (index < 0 || index >= columnCount()) return std::nullopt;
  const int sourceColumn = sourceColumns_[static_cast<size_t>(index)];
  if (sourceColumn < 0) return std::nullopt;
  return static_cast<BrelloField>(sourceColumn);
}

// A reset of the ride table (a new reading) reaches the view as "all rows gone" followed by
// "the new rows came", so the columns stay as the user arranged them.
void GridColumnsModel::SourceAboutToReset() {
  // With no rows there is nothing to announce, and a range of 0 to -1 would not be valid for
  // beginRemoveRows.
  if (rows_ > 0) {
    beginRemoveRows({}, 0, rows_ - 1);
    rows_ = 0;
    endRemoveRows();
  }
}

void GridColumnsModel::SourceReset() {
  const int rows = source_.rowCount();
  if (rows > 0) {
    beginInsertRows({}, 0, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
}

void GridColumnsModel::SourceChanged() {
  // If rows_ is 10 and the source now has 12, 10 rows are removed and 12 inserted. With equal
  // counts the whole table is reported as changed, since a new layout may have moved any row.
  const int rows = source_.rowCount();
  if (rows != rows_) {
    SourceAboutToReset();
    SourceReset();
  } else if (rows_ > 0 && columnCount() > 0) {
    Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  }
}
