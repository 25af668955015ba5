/*
 * Drives a self-renewing clock text from one single-shot timer. A tick reads the clock, formats
 * the text, passes it to setText and arms the timer again while the label is enabled, visible and
 * has a positive interval. setText compares old and new text to choose the area to redraw, and
 * paintEvent then draws the stored text.
 */
#include "monitor/TDateLabel.h"

#include <QPainter>
#include <QStyle>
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
  // Only a timer already running is armed anew; a stopped one waits for SetRefreshEnabled or
  // showEvent.
  if (timer_.isActive()) Schedule(clock_());
}

void TDateLabel::SetRefreshEnabled(bool enabled) {
  refreshEnabled_ = enabled;
  // Stopped first, so that disabling, or enabling while hidden, leaves no tick pending.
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
  // With an interval of 1, a moment at 250 ms gives 750; with an interval of 5000 it gives 5000.
  return std::max(refreshInterval_, toNextSecond);
}

void TDateLabel::Tick() {
  const QDateTime now = clock_();
  const QString text = TextAt(now);
  if (text != this->text()) setText(text);
  // The delay is counted from the same reading of the clock that gave the text.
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

void TDateLabel::setText(const QString& text) {
  if (text == text_) return;
  // Measured before text_ is overwritten, because both need the old text.
  const QRect changed = ChangedArea(text_, text);
  const bool resized =
      fontMetrics().horizontalAdvance(text) != fontMetrics().horizontalAdvance(text_);
  text_ = text;
  if (resized) updateGeometry();
  update(changed);
}

QRect TDateLabel::TextArea() const {
  return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QRect TDateLabel::ChangedArea(const QString& from, const QString& to) const {
  const QRect face = TextArea();
  // visualAlignment mirrors left and right for right-to-left layouts and may add AlignAbsolute,
  // which must go or the comparison with AlignLeft would fail.
  const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) &
                                   Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
  // Only a single line that starts at the left edge keeps its first characters in place.
  if (horizontal != Qt::AlignLeft || from.contains(QLatin1Char('\n')) ||
      to.contains(QLatin1Char('\n')))
    return rect();
  const qsizetype shorter = std::min(from.size(), to.size());
  qsizetype same = 0;
  while (same < shorter && from[same] == to[same]) ++same;
  // One character more: a glyph may reach over its neighbour's edge (kerning, overhang).
  const qsizetype kept = std::max<qsizetype>(0, same - 1);
  // From "12:00:58" to "12:00:59" seven characters match and six are kept, so repainting starts
  // after "12:00:".
  const int left = face.left() + fontMetrics().horizontalAdvance(from.left(kept));
  // The left edge is capped so that text wider than the label still yields a valid rectangle.
  return QRect(QPoint(std::min(left, rect().right()), 0), rect().bottomRight());
}

QSize TDateLabel::sizeHint() const {
  const QSize text = fontMetrics().size(0, text_);
  return QSize(text.width() + 2 * margin(), text.height() + 2 * margin())
      .grownBy(contentsMargins());
}

void TDateLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextArea(),
                        int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                        isEnabled(), text_, foregroundRole());
}
