#include "monitor/IdleCursorHider.h"

#include <QApplication>
#include <QMouseEvent>

IdleCursorHider::IdleCursorHider(QWidget& window, QObject* parent)
    : QObject(parent), window_(window) {
  idleTimer_.setSingleShot(true);
  idleTimer_.setInterval(IdleMs);
  connect(&idleTimer_, &QTimer::timeout, this, &IdleCursorHider::IdleTimerTimer);
}

IdleCursorHider::~IdleCursorHider() { Stop(); }

void IdleCursorHider::Start() {
  if (running_) return;
  running_ = true;
  lastPosition_ = QCursor::pos();
  // On the application: a move reaches the application's filters even where the widget under
  // the mouse does not track it, and whichever child of the window lies under the mouse.
  qApp->installEventFilter(this);
  idleTimer_.start();
}

void IdleCursorHider::Stop() {
  if (!running_) return;
  running_ = false;
  idleTimer_.stop();
  if (qApp) qApp->removeEventFilter(this);
  ShowCursor();
}

void IdleCursorHider::IdleTimerTimer() {
  if (running_) HideCursor();
}

bool IdleCursorHider::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    // Qt also sends moves of its own when the widget under a resting mouse changes (the grid and
    // the pages take turns): only a changed position is a move of the mouse.
    const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
    if (position != lastPosition_) {
      lastPosition_ = position;
      ShowCursor();
      idleTimer_.start();
    }
  }
  return QObject::eventFilter(watched, event);
}

void IdleCursorHider::HideCursor() {
  if (hidden_) return;
  hidden_ = true;
  saved_.clear();
  // Children with a cursor of their own (the page view's text cursor) hide theirs too.
  QList<QWidget*> widgets = window_.findChildren<QWidget*>();
  widgets.prepend(&window_);
  for (QWidget* widget : widgets) {
    const bool own = widget->testAttribute(Qt::WA_SetCursor);
    if (widget != &window_ && !own) continue;
    saved_.push_back({widget, own, widget->cursor()});
    widget->setCursor(Qt::BlankCursor);
  }
}

void IdleCursorHider::ShowCursor() {
  if (!hidden_) return;
  hidden_ = false;
  for (const SavedCursor& saved : saved_) {
    // A widget that chose another cursor meanwhile keeps it.
    if (!saved.widget || saved.widget->cursor().shape() != Qt::BlankCursor) continue;
    if (saved.ownCursor)
      saved.widget->setCursor(saved.cursor);
    else
      saved.widget->unsetCursor();
  }
  saved_.clear();
}
