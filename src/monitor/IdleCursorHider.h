#pragma once

#include <QCursor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

// Hides the mouse cursor over a window after a while without movement (a pointer left on the
// ride list would cover a traveller's name for months) and shows it again when the mouse moves.
// Runs between Start and Stop.
class IdleCursorHider : public QObject {
  Q_OBJECT
 public:
  static constexpr int IdleMs = 3000;

  explicit IdleCursorHider(QWidget& window, QObject* parent = nullptr);
  ~IdleCursorHider() override;

  void Start();
  void Stop();
  bool CursorHidden() const { return hidden_; }

  // The idle timer's handler: the mouse has not moved for IdleMs.
  void IdleTimerTimer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HideCursor();
  void ShowCursor();

  struct SavedCursor {
    QPointer<QWidget> widget;
    bool ownCursor;  // the widget had a cursor of its own, not its parent's
    QCursor cursor;
  };

  QWidget& window_;
  QTimer idleTimer_;
  bool running_ = false;
  bool hidden_ = false;
  QPointF lastPosition_;
  std::vector<SavedCursor> saved_;
};
