#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

// The conversions of a feed value into a field, by the regional settings of the workstation.
// Empty text is "no value"; any other text that does not fit raises KorvelError with the
// conversion's own message. Blanks around a number, date or time are ignored, so a value that
// only holds blanks is an error, not "no value".

// How the locale writes a short date: the order of day, month and year and the separator.
struct DateLayout {
  enum Part { Day, Month, Year };
  Part order[3] = {Day, Month, Year};
  QChar separator = u'-';
};
DateLayout ShortDateLayout(const QLocale& locale);
// The separator between hours and minutes in the locale's short time format.
QChar TimeSeparator(const QLocale& locale);

// What the conversions take from the locale, looked up once per reading rather than per value.
struct RegionalSettings {
  DateLayout date;
  QChar timeSeparator = u':';
  QString amText;
  QString pmText;
  static RegionalSettings Of(const QLocale& locale);
};

// A two-digit year is taken as the year with those last two digits that lies within 50 years
// before and 49 years after the reference year (the current year when reading a feed).
int ExpandTwoDigitYear(int twoDigitYear, int referenceYear);

// A whole decimal number in the 32-bit signed range, with an optional sign.
// Error: "'<text>' is not a valid integer value for field '<fieldName>'".
std::optional<qint32> ConvertInteger(QStringView text, const QString& fieldName);

// Day, month and year (1 or 2 digits for day and month, 2 or 4 for the year) in the locale's order,
// joined by its date separator. Error: "''<text>'' is not a valid date".
std::optional<QDate> ConvertDate(QStringView text, const QLocale& locale, int referenceYear);
std::optional<QDate> ConvertDate(QStringView text, const RegionalSettings& settings,
                                 int referenceYear);

// A date, blanks, and a time; or a time alone, which then lies on ZeroDate(). A time is hours and
// minutes, optionally seconds, joined by the locale's time separator, 24-hour clock unless followed
// by the locale's AM or PM text. Error: "''<text>'' is not a valid date and time".
// The value is a wall-clock time held as UTC, so no daylight-saving gap can shift or void it.
std::optional<QDateTime> ConvertDateTime(QStringView text, const QLocale& locale,
                                         int referenceYear);
std::optional<QDateTime> ConvertDateTime(QStringView text, const RegionalSettings& settings,
                                         int referenceYear);

// The first `size` characters of the text; a surrogate pair is never split.
QString CutText(QStringView text, int size);
