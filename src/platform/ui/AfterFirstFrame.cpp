#include "platform/ui/AfterFirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

// Lives as a child of the window until the work has run.
class FirstFrameWatch : public QObject {
 public:
  FirstFrameWatch(QWidget* window, std::function<void()> work, int latestMs)
      : QObject(window), work_(std::move(work)) {
    if (QWindow* handle = window->windowHandle()) {
      handle_ = handle;
      handle->installEventFilter(this);
    }
    QTimer::singleShot(latestMs, this, &FirstFrameWatch::Run);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt paints and hands over the frame while it handles the exposure; the work is queued
    // behind that.
    if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed())
      QTimer::singleShot(0, this, &FirstFrameWatch::Run);
    return false;
  }

 private:
  void Run() {
    if (ran_) return;
    ran_ = true;
    if (handle_) handle_->removeEventFilter(this);
    deleteLater();
    work_();
  }

  std::function<void()> work_;
  QPointer<QWindow> handle_;
  bool ran_ = false;
};

}  // namespace

void RunAfterFirstFrame(QWidget* window, std::function<void()> work, int latestMs) {
  new FirstFrameWatch(window, std::move(work), latestMs);
}
