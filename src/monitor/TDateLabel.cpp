#include "monitor/TDateLabel.h"

#include <algorithm>

#include "monitor/FormatDateTime.h"

TDateLabel::TDateLabel(QWidget* parent)
    : QLabel(parent), clock_([] { return QDateTime::currentDateTime(); }) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TDateLabel::Tick);
  setText(locale_.toString(clock_().date(), QLocale::ShortFormat));
}

void TDateLabel::SetDateTimeFormat(const QString& format) { dateTimeFormat_ = format; }

void TDateLabel::SetRefreshInterval(int milliseconds) {
  refreshInterval_ = milliseconds;
  if (timer_.isActive()) Schedule(clock_());
}

void TDateLabel::SetRefreshEnabled(bool enabled) {
  refreshEnabled_ = enabled;
  timer_.stop();
  if (ShouldRun()) Schedule(clock_());
}

void TDateLabel::SetClock(Clock clock) {
  clock_ = std::move(clock);
  if (timer_.isActive()) Schedule(clock_());
}

bool TDateLabel::ShouldRun() const {
  return refreshEnabled_ && refreshInterval_ > 0 && isVisible();
}

QString TDateLabel::TextAt(const QDateTime& moment) const {
  return FormatDateTime(dateTimeFormat_, moment, locale_);
}

int TDateLabel::DelayAfter(const QDateTime& moment) const {
  // No format letter is finer than a second, so nothing shown changes before the next whole
  // second; a tick in between would only redraw the same text.
  const int toNextSecond = 1000 - moment.time().msec();
  return std::max(refreshInterval_, toNextSecond);
}

void TDateLabel::Tick() {
  const QDateTime now = clock_();
  const QString text = TextAt(now);
  if (text != this->text()) setText(text);
  if (ShouldRun()) Schedule(now);
  Q_EMIT ticked();
}

void TDateLabel::Schedule(const QDateTime& now) { timer_.start(DelayAfter(now)); }

void TDateLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  if (ShouldRun()) Tick();
}

void TDateLabel::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  timer_.stop();
}
