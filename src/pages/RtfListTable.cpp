/*
 * Stores each list's levels under its id and makes paragraph markers from them. A marker request
 * goes from the override number to a list id, advances that list's counter and fills in the
 * level's text. Counters belong to the list id, so overrides that share a list continue one
 * numbering.
 */
#include "pages/RtfListTable.h"

#include <algorithm>

namespace {
constexpr int kMaxLevels = 9;

QString roman(int number, bool upper) {
  // Numbers outside 1 to 3999 come out as digits.
  if (number <= 0 || number >= 4000) return QString::number(number);
  static const struct {
    int value;
    const char* text;
  } kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                {5, "v"},    {4, "iv"},   {1, "i"}};
  QString out;
  for (const auto& part : kParts) {
    while (number >= part.value) {
      out += QLatin1String(part.text);
      number -= part.value;
    }
  }
  return upper ? out.toUpper() : out;
}

QString letters(int number, bool upper) {
  if (number <= 0) return QString::number(number);
  QString out;
  while (number > 0) {
    // There is no zero digit, so each step first takes one off: 28 gives 27, hence "b" with 1
    // left, then "a", making "ab".
    --number;
    out.prepend(QChar(char16_t((upper ? u'A' : u'a') + number % 26)));
    number /= 26;
  }
  return out;
}
}  // namespace

void RtfListTable::endList() {
  if (!current_.empty()) lists_.insert(currentId_, std::move(current_));
  current_ = {};
}

QString RtfListTable::formatNumber(int format, int number) {
  switch (format) {
    case 1:
      return roman(number, true);
    case 2:
      return roman(number, false);
    case 3:
      return letters(number, true);
    case 4:
      return letters(number, false);
    case 23:
    case 255:
      return {};
    default:
      return QString::number(number);
  }
}

RtfListTable::Marker RtfListTable::nextMarker(int ls, int level) {
  // A number without an override is tried as a list id itself.
  const auto list = lists_.constFind(overrides_.value(ls, ls));
  if (list == lists_.constEnd() || list->empty()) return {};
  // The empty list has returned above, so the upper bound is at least 0.
  level = std::clamp(level, 0, std::min<int>(kMaxLevels, int(list->size())) - 1);
  std::vector<int>& counters = counters_[list.key()];
  if (counters.size() < list->size()) counters.resize(list->size(), 0);
  // A new item at one level restarts the numbering of the levels below it.
  for (size_t deeper = size_t(level) + 1; deeper < counters.size(); ++deeper) counters[deeper] = 0;
  const Level& own = (*list)[size_t(level)];
  // Zero means not yet counted: with startAt 3, the first item gets 3 and the next 4.
  counters[size_t(level)] =
      counters[size_t(level)] == 0 ? own.startAt : counters[size_t(level)] + 1;

  Marker marker{{}, own.font};
  for (QChar c : own.text) {
    const char16_t u = c.unicode();
    if (u < kMaxLevels && u < list->size()) {
      const size_t at = u;
      // A level not yet counted shows its start value, but its counter stays zero, so its own
      // first item still begins there.
      const int value = counters[at] == 0 ? (*list)[at].startAt : counters[at];
      marker.text += formatNumber((*list)[at].format, value);
    } else if (u >= 0x20 || u == u'\t') {
      marker.text += c;
    }
  }
  return marker;
}
