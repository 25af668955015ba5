#pragma once

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <functional>

// A label that shows the current date and time and renews its own text.
//
// The text can change only when the displayed second (or a coarser unit) changes, so the label
// does not tick at RefreshInterval literally: each tick schedules one precise single-shot timer
// for the moment the displayed text next changes (the next whole second of the clock, or later
// when RefreshInterval asks for more), recomputed from the clock every time. The seconds thus
// turn over with the system clock's, within the timer's accuracy, while the process wakes once a
// second instead of a thousand times. The timer is also idle while the label is not visible; the
// text is renewed at once when it shows again.
//
// The label paints its text itself: a new text repaints only from the first character that
// changed, so the turn of a second sends the display server the last digits, not the whole face
// (without shared memory, a whole face is two writes to the server and a larger image each
// second).
class TDateLabel : public QLabel {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  explicit TDateLabel(QWidget* parent = nullptr);

  QString DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(const QString& format);
  int RefreshInterval() const { return refreshInterval_; }
  void SetRefreshInterval(int milliseconds);
  bool RefreshEnabled() const { return refreshEnabled_; }
  void SetRefreshEnabled(bool enabled);

  // The locale whose separators "/" and ":" stand for; the system's unless a test says otherwise.
  void SetLocale(const QLocale& locale) { locale_ = locale; }
  const QLocale& Locale() const { return locale_; }
  // Where the label reads the time; the system clock unless a test says otherwise.
  void SetClock(Clock clock);
  QDateTime CurrentTime() const { return clock_(); }

  // One tick of the internal timer: renews the text and schedules the next tick.
  void Tick();
  // The text for the given moment.
  QString TextAt(const QDateTime& moment) const;
  // Milliseconds from the given moment to the next tick.
  int DelayAfter(const QDateTime& moment) const;
  bool TimerActive() const { return timer_.isActive(); }

  // The text shown. It hides QLabel's own, which stays empty: QLabel repaints its whole face
  // whenever its text changes.
  QString text() const { return text_; }
  void setText(const QString& text);
  // The part of the label a change from one text to the other repaints.
  QRect ChangedArea(const QString& from, const QString& to) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  // A tick has renewed the text: other once-a-second work may share the wake-up.
  void ticked();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Schedule(const QDateTime& now);
  bool ShouldRun() const;
  QRect TextArea() const;

  QString text_;
  QString dateTimeFormat_ = QStringLiteral("d/m/yyyy");
  int refreshInterval_ = 0;
  bool refreshEnabled_ = false;
  QLocale locale_ = QLocale::system();
  Clock clock_;
  QTimer timer_;
};
