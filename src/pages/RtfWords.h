#pragma once

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <string_view>

// Matching control words by name, for the files that say what each word does.
namespace rtf_words {
inline bool is(QByteArrayView name, std::string_view word) {
  return name.size() == qsizetype(word.size()) &&
         std::equal(word.begin(), word.end(), name.begin());
}

template <size_t N>
bool isOneOf(QByteArrayView name, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words)
    if (is(name, word)) return true;
  return false;
}

inline int clampParam(int value, int low, int high) { return std::clamp(value, low, high); }
}  // namespace rtf_words
