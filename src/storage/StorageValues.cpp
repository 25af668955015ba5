/*
 * Converts booleans, whole numbers and enumeration values to settings text and back. Writing uses
 * one fixed form, while reading accepts several spellings and answers unusable text with a fixed
 * result: false, -1 or, for an enumeration, no value.
 */
#include "storage/StorageValues.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {
bool isWordIn(QStringView text, std::initializer_list<const char16_t*> words) {
  for (const char16_t* word : words)
    if (text.compare(QStringView(word), Qt::CaseInsensitive) == 0) return true;
  return false;
}
}  // namespace

QString BooleanToText(bool value) {
  return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool TextToBoolean(QStringView text) {
  if (isWordIn(text, {u"TRUE", u"YES", u"Y"})) return true;
  if (isWordIn(text, {u"FALSE", u"NO", u"N"})) return false;
  bool ok = false;
  // The C locale makes "0.5" read the same under every regional setting; not being 0, it counts as
  // on.
  const double number = QLocale::c().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(number) && number != 0.0;
}

QString IntegerToText(int value) { return QString::number(value); }

int TextToInteger(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Empty text and a lone sign end here.
  if (i >= text.size()) return -1;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
    // The bound is one above the int maximum so that the digits of -2147483648 get through before
    // the sign is applied. Stopping here also keeps value from overflowing on a long row of
    // digits.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return -1;
  }
  if (negative) value = -value;
  // Turns down 2147483648 without a minus, which the bound in the loop lets through.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(value);
}

int ClampToRange(int value, int minimum, int maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

QString EnumToText(std::span<const char* const> names, int value) {
  if (value >= 0 && static_cast<size_t>(value) < names.size())
    return QString::fromLatin1(names[static_cast<size_t>(value)]);
  // With three names, 3 is written as "3", which TextToEnum refuses as out of range.
  return QString::number(value);
}

std::optional<int> TextToEnum(std::span<const char* const> names, QStringView text) {
  for (size_t i = 0; i < names.size(); ++i)
    if (text.compare(QLatin1StringView(names[i]), Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  bool ok = false;
  const int number = text.toInt(&ok, 10);
  // toInt lets blanks and a plus sign through; the number must be written plainly.
  if (!ok || TextToInteger(text) != number) return std::nullopt;
  // "-1" gets this far, since both readings agree on it, and is refused here.
  if (number < 0 || static_cast<size_t>(number) >= names.size()) return std::nullopt;
  return number;
}
