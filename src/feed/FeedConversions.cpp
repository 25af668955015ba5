/*
 * Turns feed text into integers, dates and times by a locale's layout. ShortDateLayout and
 * TimeSeparator read that layout from the locale's format strings, and RegionalSettings::Of
 * bundles it for reuse. The internal parsers report a misfit as an empty optional, which lets
 * ConvertDateTime try a time alone before a date with a time. Only the Convert functions turn a
 * misfit into a KorvelError, and they test for empty text before trimming, so that blanks alone
 * count as an error.
 */
#include "feed/FeedConversions.h"

#include <QTime>

#include "common/KorvelError.h"
#include "feed/Brello.h"

namespace {

// Only 0 to 9 pass, not the digits of other scripts, because the callers compute a digit's value
// as its distance from '0'.
bool IsAsciiDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Has no overflow check: the callers limit the length first, to four digits for a year and two for
// any other part.
int DigitsValue(QStringView digits) {
  int value = 0;
  for (QChar c : digits) value = value * 10 + (c.unicode() - u'0');
  return value;
}

bool IsFormatLetter(QChar c) { return c.isLetter(); }

// Splits at every occurrence of the separator; at most `maxParts` parts are wanted, so a text with
// more gives an empty result.
bool SplitParts(QStringView text, QChar separator, qsizetype maxParts, QStringView* parts,
                qsizetype* count) {
  *count = 0;
  qsizetype start = 0;
  while (true) {
    // Tested before a part is stored, so the caller's array is never overrun: with room for three,
    // "1-2-3-4" stops here.
    if (*count == maxParts) return false;
    const qsizetype at = text.indexOf(separator, start);
    if (at < 0) {
      // The rest after the last separator is a part even when empty, so "12:" gives "12" and "",
      // and the digit check then refuses the empty one.
      parts[(*count)++] = text.sliced(start);
      return true;
    }
    parts[(*count)++] = text.sliced(start, at - start);
    start = at + 1;
  }
}

// Assigns each part by its place in the layout: with Month, Day, Year and '/', "3/5/2024" is 5
// March 2024. QDate then refuses days that do not exist, such as 30 February.
std::optional<QDate> ParseDate(QStringView text, const DateLayout& layout, int referenceYear) {
  QStringView parts[3];
  qsizetype count = 0;
  if (!SplitParts(text, layout.separator, 3, parts, &count) || count != 3) return std::nullopt;
  int day = 0, month = 0, year = 0;
  for (int i = 0; i < 3; ++i) {
    const QStringView part = parts[i];
    if (!IsAsciiDigits(part)) return std::nullopt;
    switch (layout.order[i]) {
      case DateLayout::Day:
        if (part.size() > 2) return std::nullopt;
        day = DigitsValue(part);
        break;
      case DateLayout::Month:
        if (part.size() > 2) return std::nullopt;
        month = DigitsValue(part);
        break;
      case DateLayout::Year:
        if (part.size() == 2)
          year = ExpandTwoDigitYear(DigitsValue(part), referenceYear);
        else if (part.size() == 4)
          year = DigitsValue(part);
        else
          return std::nullopt;
        break;
    }
  }
  if (year < 1) return std::nullopt;
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

// Strips a trailing AM or PM text of the locale (any case, blanks before it allowed).
// Returns 0 without one, 1 for AM, 2 for PM.
int StripMeridiem(QStringView& text, const RegionalSettings& settings) {
  // The order of the markers fixes the result: index 0 gives 1 for AM, index 1 gives 2 for PM.
  const QString* markers[2] = {&settings.amText, &settings.pmText};
  for (int i = 0; i < 2; ++i) {
    const QString& marker = *markers[i];
    if (marker.isEmpty() || !text.endsWith(marker, Qt::CaseInsensitive)) continue;
    const QStringView rest = text.chopped(marker.size()).trimmed();
    // "1:30am" and "1:30 am" both; the marker must follow a digit or a blank.
    if (rest.isEmpty()) continue;
    text = rest;
    return i + 1;
  }
  return 0;
}

std::optional<QTime> ParseTime(QStringView text, const RegionalSettings& settings) {
  const QChar separator = settings.timeSeparator;
  // Must run before the split, since it shortens the text in place; otherwise the last part of
  // "1:30 PM" would be "30 PM" and fail the digit check.
  const int meridiem = StripMeridiem(text, settings);
  QStringView parts[3];
  qsizetype count = 0;
  if (!SplitParts(text, separator, 3, parts, &count) || count < 2) return std::nullopt;
  // Seconds stay 0 when only hours and minutes are given.
  int values[3] = {0, 0, 0};
  for (qsizetype i = 0; i < count; ++i) {
    if (!IsAsciiDigits(parts[i]) || parts[i].size() > 2) return std::nullopt;
    values[i] = DigitsValue(parts[i]);
  }
  int hour = values[0];
  if (meridiem != 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the PM half is added: 12 AM is hour 0, 12 PM is 12 and
    // 1 PM is 13.
    hour = hour % 12 + (meridiem == 2 ? 12 : 0);
  }
  if (hour > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
  return QTime(hour, values[1], values[2]);
}

}  // namespace

DateLayout ShortDateLayout(const QLocale& locale) {
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  DateLayout layout;
  DateLayout::Part order[3];
  int parts = 0;
  QChar separator;
  QChar previous;
  bool quoted = false;
  for (QChar c : format) {
    // Text in quotes is literal, so a d, M or y inside it is no date part. Clearing the previous
    // character makes a letter after the quote start a new run.
    if (c == u'\'') {
      quoted = !quoted;
      previous = QChar();
      continue;
    }
    if (quoted) continue;
    if (c == u'd' || c == u'M' || c == u'y') {
      // A run of one letter counts once, at its first character: "dd-MM-yyyy" gives Day, Month,
      // Year.
      if (c != previous && parts < 3) {
        order[parts++] = c == u'd'   ? DateLayout::Day
                         : c == u'M' ? DateLayout::Month
                                     : DateLayout::Year;
      }
    } else if (parts == 1 && separator.isNull() && !IsFormatLetter(c) && !c.isSpace()) {
      // Taken only between the first and second part, and only the first such character: for "d.
      // M. yyyy" that is the dot, not the blank.
      separator = c;
    }
    previous = c;
  }
  // A format that does not yield three different parts and a separator leaves the defaults whole,
  // day-month-year with '-', rather than mixing them with half a result.
  const bool complete = parts == 3 && order[0] != order[1] && order[1] != order[2] &&
                        order[0] != order[2] && !separator.isNull();
  if (complete) {
    for (int i = 0; i < 3; ++i) layout.order[i] = order[i];
    layout.separator = separator;
  }
  return layout;
}

// Takes the first character after the hour that is no letter, blank or quote: "HH:mm" gives ':'. A
// format without one falls back to ':'.
QChar TimeSeparator(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  bool afterHour = false;
  for (QChar c : format) {
    if (c == u'H' || c == u'h') {
      afterHour = true;
    } else if (afterHour && !IsFormatLetter(c) && !c.isSpace() && c != u'\'') {
      return c;
    }
  }
  return u':';
}

int ExpandTwoDigitYear(int twoDigitYear, int referenceYear) {
  const int lowest = referenceYear - 50;
  // Starts in the century of the lowest allowed year and moves up one if that falls short. With
  // reference year 2024 the lowest is 1974: 74 stays 1974, while 26 gives 1926 and becomes 2026.
  // The doubled remainder keeps the century right for a negative lowest year.
  int year = lowest - ((lowest % 100) + 100) % 100 + twoDigitYear;
  if (year < lowest) year += 100;
  return year;
}

std::optional<qint32> ConvertInteger(QStringView text, const QString& fieldName) {
  if (text.isEmpty()) return std::nullopt;
  const auto fail = [&]() {
    return KorvelError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                           .arg(text.toString(), fieldName));
  };
  QStringView digits = text.trimmed();
  bool negative = false;
  if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
    negative = digits.front() == u'-';
    digits = digits.sliced(1);
  }
  if (!IsAsciiDigits(digits)) throw fail();
  qint64 value = 0;
  for (QChar c : digits) {
    value = value * 10 + (c.unicode() - u'0');
    // Checked at every digit, so a long number cannot overflow the 64-bit value. The limit is
    // 2147483648 itself, because that is valid after a minus sign; without one it is refused
    // below.
    if (value > qint64(1) << 31) throw fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<qint32>::max()) throw fail();
  return static_cast<qint32>(value);
}

RegionalSettings RegionalSettings::Of(const QLocale& locale) {
  RegionalSettings settings;
  settings.date = ShortDateLayout(locale);
  settings.timeSeparator = TimeSeparator(locale);
  settings.amText = locale.amText();
  settings.pmText = locale.pmText();
  return settings;
}

std::optional<QDate> ConvertDate(QStringView text, const QLocale& locale, int referenceYear) {
  return ConvertDate(text, RegionalSettings::Of(locale), referenceYear);
}

std::optional<QDate> ConvertDate(QStringView text, const RegionalSettings& settings,
                                 int referenceYear) {
  if (text.isEmpty()) return std::nullopt;
  if (auto date = ParseDate(text.trimmed(), settings.date, referenceYear)) return date;
  throw KorvelError(QStringLiteral("''%1'' is not a valid date").arg(text.toString()));
}

std::optional<QDateTime> ConvertDateTime(QStringView text, const QLocale& locale,
                                         int referenceYear) {
  return ConvertDateTime(text, RegionalSettings::Of(locale), referenceYear);
}

std::optional<QDateTime> ConvertDateTime(QStringView text, const RegionalSettings& settings,
                                         int referenceYear) {
  if (text.isEmpty()) return std::nullopt;
  const QStringView value = text.trimmed();
  // "05-03-2024 14:05" does not pass as a time alone, because its first part, "05-03-2024 14", is
  // not all digits.
  if (auto time = ParseTime(value, settings)) return QDateTime(ZeroDate(), *time, Qt::UTC);
  // The first blank ends the date and all that follows is the time, so the blank in "2:05 PM"
  // stays with the time.
  qsizetype blank = 0;
  while (blank < value.size() && !value[blank].isSpace()) ++blank;
  if (blank < value.size()) {
    const auto date = ParseDate(value.first(blank), settings.date, referenceYear);
    const auto time = ParseTime(value.sliced(blank).trimmed(), settings);
    if (date && time) return QDateTime(*date, *time, Qt::UTC);
  }
  throw KorvelError(QStringLiteral("''%1'' is not a valid date and time").arg(text.toString()));
}

QString CutText(QStringView text, int size) {
  qsizetype end = 0;
  // Counts a surrogate pair as one character, so the result can hold more than `size` UTF-16
  // units. A lone surrogate counts as one as well.
  for (int characters = 0; characters < size && end < text.size(); ++characters) {
    if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate())
      end += 2;
    else
      end += 1;
  }
  return text.first(end).toString();
}
