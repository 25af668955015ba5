/*
 * Turns a date-time into text by walking the pattern once from left to right, taking a quoted
 * text, a separator or a run of one letter at a time and appending what it stands for. The
 * separators come from the locale through the feed's conversions. A flag carried from step to step
 * decides whether an m means minutes or the month.
 */
#include "monitor/FormatDateTime.h"

#include "feed/FeedConversions.h"

QChar DateSeparatorOf(const QLocale& locale) { return ShortDateLayout(locale).separator; }

QChar TimeSeparatorOf(const QLocale& locale) { return TimeSeparator(locale); }

namespace {
// Counts across upper and lower case, so "Mm" is a run of 2. The result is at least 1, which keeps
// the caller's loop moving.
int RunLength(const QString& format, qsizetype at) {
  const QChar letter = format[at].toLower();
  qsizetype end = at;
  while (end < format.size() && format[end].toLower() == letter) ++end;
  return static_cast<int>(end - at);
}

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
}  // namespace

QString FormatDateTime(const QString& format, const QDateTime& value, const QLocale& locale) {
  const QDate date = value.date();
  const QTime time = value.time();
  const QChar dateSeparator = DateSeparatorOf(locale);
  const QChar timeSeparator = TimeSeparatorOf(locale);
  QString out;
  // Separators and quoted text leave this flag alone, and the minutes clear it. With "hh:mm
  // dd-mm", 14:05 on 3 September gives "14:05 03-09": the first mm follows the hour, the second
  // does not.
  bool afterHour = false;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i];
    const QChar lower = c.toLower();
    if (c == u'\'' || c == u'"') {
      const qsizetype close = format.indexOf(c, i + 1);
      // Without a closing quote, the rest of the pattern is literal text.
      const qsizetype end = close < 0 ? format.size() : close;
      out += format.mid(i + 1, end - i - 1);
      i = close < 0 ? format.size() : close + 1;
      continue;
    }
    if (c == u'/') {
      out += dateSeparator;
      ++i;
      continue;
    }
    if (c == u':') {
      out += timeSeparator;
      ++i;
      continue;
    }
    const int run = RunLength(format, i);
    int used = run;
    bool wasHour = false;
    if (lower == u'd') {
      // A longer run is cut at four letters and the rest is read anew: "ddddd" gives the long day
      // name followed by the day number.
      used = qMin(run, 4);
      if (used == 1)
        out += QString::number(date.day());
      else if (used == 2)
        out += TwoDigits(date.day());
      else if (used == 3)
        out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else
        out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    } else if (lower == u'm' && afterHour && run <= 2) {
      out += run == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
    } else if (lower == u'm') {
      used = qMin(run, 4);
      if (used == 1)
        out += QString::number(date.month());
      else if (used == 2)
        out += TwoDigits(date.month());
      else if (used == 3)
        out += locale.monthName(date.month(), QLocale::ShortFormat);
      else
        out += locale.monthName(date.month(), QLocale::LongFormat);
    } else if (lower == u'y') {
      if (run <= 2) {
        out += TwoDigits(date.year() % 100);
      } else {
        used = 4;
        out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
      }
    } else if (lower == u'h') {
      used = qMin(run, 2);
      out += used == 1 ? QString::number(time.hour()) : TwoDigits(time.hour());
      wasHour = true;
    } else if (lower == u'n') {
      used = qMin(run, 2);
      out += used == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
    } else if (lower == u's') {
      used = qMin(run, 2);
      out += used == 1 ? QString::number(time.second()) : TwoDigits(time.second());
    } else if (lower == u'z') {
      used = run >= 3 ? 3 : 1;
      out += used == 1 ? QString::number(time.msec())
                       : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    } else {
      used = 1;
      out += c;
      // Blanks and other separators between an hour and its minutes keep the minute reading.
      if (afterHour) wasHour = true;
    }
    afterHour = wasHour;
    i += used;
  }
  return out;
}
