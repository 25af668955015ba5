#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Formats a date-time with the dispatch world's format letters, case ignored:
//   d, dd      day without / with a leading zero; ddd, dddd short / long day name
//   m, mm      month without / with a leading zero; mmm, mmmm short / long month name
//              (right after an hour, m and mm are minutes)
//   yy, yyyy   two-digit / four-digit year
//   h, hh      hour 0-23 without / with a leading zero
//   n, nn      minutes;  s, ss  seconds;  z, zzz  milliseconds
//   /          the locale's date separator;  :  the locale's time separator
//   '...' "..."  literal text
// Any other character stands for itself.
QString FormatDateTime(const QString& format, const QDateTime& value, const QLocale& locale);

// The separators of the locale's short date and short time formats.
QChar DateSeparatorOf(const QLocale& locale);
QChar TimeSeparatorOf(const QLocale& locale);
