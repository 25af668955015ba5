/*
 * Collects list definitions and the overrides that refer to them while the tables are read, then
 * turns each list paragraph into its marker text. The begin, set and end calls work on the entry
 * opened last, so they must come in reading order; a list becomes visible to nextMarker() once
 * endList() stores it. nextMarker() resolves the override, advances the counters kept between
 * calls and fills the level's text through formatNumber(), so it must run once per numbered
 * paragraph, in document order.
 */
#include "pages/RtfListTable.h"

#include <algorithm>

namespace {
// Also bounds the level places in a marker's text: the next character code, 9, is a tab and must
// stay text.
constexpr int kMaxLevels = 9;
constexpr size_t kMaxOverrides = 4096;

QString roman(int number, bool upper) {
  if (number <= 0 || number >= 4000) return QString::number(number);
  static const struct {
    int value;
    const char* text;
  } kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                {5, "v"},    {4, "iv"},   {1, "i"}};
  // The parts run from largest to smallest with the subtractive pairs among them, so taking the
  // largest that fits is enough: 1994 gives m, cm, xc, iv.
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
    // There is no zero digit, so one is taken off before each division: 28 becomes 27, giving B
    // and leaving 1, which gives A, hence AB.
    --number;
    out.prepend(QChar(char16_t((upper ? u'A' : u'a') + number % 26)));
    number /= 26;
  }
  return out;
}
}  // namespace

// The pointer goes into a vector or an optional inside one, so use it before another level is
// begun.
RtfListTable::Level* RtfListTable::currentLevel() {
  if (readingOverrideFormat_) {
    if (overrideList_.empty() || overrideList_.back().levels.empty()) return nullptr;
    std::optional<Level>& format = overrideList_.back().levels.back().format;
    return format ? &*format : nullptr;
  }
  return current_.empty() ? nullptr : &current_.back();
}

void RtfListTable::beginOverride() {
  readingOverrideFormat_ = false;
  if (overrideList_.size() < kMaxOverrides) overrideList_.emplace_back();
}

void RtfListTable::setOverrideList(int listId) {
  if (!overrideList_.empty()) overrideList_.back().listId = listId;
}

void RtfListTable::setOverrideNumber(int ls) {
  // An index is stored because the vector may move its elements as it grows.
  if (!overrideList_.empty()) overrides_.insert(ls, overrideList_.size() - 1);
}

void RtfListTable::beginOverrideLevel() {
  readingOverrideFormat_ = false;
  if (overrideList_.empty()) return;
  std::vector<LevelOverride>& levels = overrideList_.back().levels;
  if (levels.size() < size_t(kMaxLevels)) levels.emplace_back();
}

void RtfListTable::overrideStartAt() {
  if (!overrideList_.empty() && !overrideList_.back().levels.empty())
    overrideList_.back().levels.back().startAtSet = true;
}

void RtfListTable::setOverrideStartAt(int startAt) {
  if (!overrideList_.empty() && !overrideList_.back().levels.empty())
    overrideList_.back().levels.back().startAt = startAt;
}

void RtfListTable::overrideFormat() {
  if (!overrideList_.empty() && !overrideList_.back().levels.empty())
    overrideList_.back().levels.back().formatSet = true;
}

void RtfListTable::beginOverrideFormat() {
  if (overrideList_.empty() || overrideList_.back().levels.empty()) return;
  overrideList_.back().levels.back().format = Level();
  readingOverrideFormat_ = true;
}

void RtfListTable::endList() {
  // Stored only now, under the id set by then; a list without levels is not stored, and a repeated
  // id replaces the earlier list.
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
  const auto found = overrides_.constFind(ls);
  const Override* override = found != overrides_.constEnd() ? &overrideList_[*found] : nullptr;
  // Without an override, the number is taken as the list's own id.
  const int listId = override != nullptr ? override->listId : ls;
  const auto list = lists_.constFind(listId);
  if (list == lists_.constEnd() || list->empty()) return {};
  // The list's levels as the override changes them.
  std::vector<Level> levels = *list;
  const bool changed = override != nullptr && !override->levels.empty();
  if (changed) {
    for (size_t i = 0; i < override->levels.size() && i < levels.size(); ++i) {
      const LevelOverride& own = override->levels[i];
      if (own.format && own.formatSet) levels[i] = *own.format;
      // An explicit start wins over the one in the override's format.
      if (own.startAtSet && own.startAt)
        levels[i].startAt = *own.startAt;
      else if (own.startAtSet && own.format)
        levels[i].startAt = own.format->startAt;
    }
  }
  level = std::clamp(level, 0, std::min<int>(kMaxLevels, int(levels.size())) - 1);
  // Overrides that change nothing share their list's count.
  std::vector<int>& counters = changed ? overrideCounters_[ls] : counters_[listId];
  if (counters.size() < levels.size()) counters.resize(levels.size(), 0);
  // A new item at one level restarts the numbering of the levels below it.
  for (size_t deeper = size_t(level) + 1; deeper < counters.size(); ++deeper) counters[deeper] = 0;
  const Level& own = levels[size_t(level)];
  // With a start of 3, successive items get 3, 4, 5.
  counters[size_t(level)] =
      counters[size_t(level)] == 0 ? own.startAt : counters[size_t(level)] + 1;

  Marker marker{{}, own.font >= 0 ? own.font : own.associatedFont};
  for (QChar c : own.text) {
    const char16_t u = c.unicode();
    if (u < kMaxLevels && u < levels.size()) {
      const size_t at = u;
      // A level with no item yet shows its start number without being counted.
      const int value = counters[at] == 0 ? levels[at].startAt : counters[at];
      marker.text += formatNumber(levels[at].format, value);
    } else if (u >= 0x20 || u == u'\t') {
      marker.text += c;
    }
  }
  return marker;
}
