#include "monitor/TNoScrollDBGrid.h"

#include <QScrollBar>
#include <QWheelEvent>

TNoScrollDBGrid::TNoScrollDBGrid(QWidget* parent) : QTableView(parent) {
  // The policy is fixed once: the scroll area then never reserves a margin for a bar.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TNoScrollDBGrid::updateGeometries() {
  QTableView::updateGeometries();
  // The view sets the bars' ranges here, and only here. Without a range every way of scrolling
  // (wheel, keys, a current cell out of sight, a header drag past the edge) is left with nothing
  // to move, so a stray touch on the wall display can never leave the list scrolled.
  horizontalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setRange(0, 0);
}

void TNoScrollDBGrid::wheelEvent(QWheelEvent* event) {
  // Taken here so that it reaches neither the view nor the window behind it.
  event->accept();
}
