#include "monitor/TNoScrollDBGrid.h"

TNoScrollDBGrid::TNoScrollDBGrid(QWidget* parent) : QTableView(parent) {
  // The policy is fixed once: the scroll area then never reserves a margin for a bar.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
