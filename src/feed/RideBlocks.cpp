/*
 * Cuts the info block into rides, one per call, as views that own no text, so the characters
 * behind them must outlive their use.
 */
#include "feed/RideBlocks.h"

#include "feed/FeedReader.h"

namespace {

constexpr QStringView kRideOpen = u"<RitInformatie>";
constexpr QStringView kRideClose = u"</RitInformatie>";

}  // namespace

RideBlocks::RideBlocks(QStringView feedText)
    : remaining_(ReadXMLTag(feedText, u"KorvelInfoBlok")) {}

std::optional<QStringView> RideBlocks::Next() {
  const qsizetype open = remaining_.indexOf(kRideOpen);
  if (open < 0) return std::nullopt;
  const qsizetype blockStart = open + kRideOpen.size();
  // Searching from blockStart passes over a stray close tag before the open one.
  const qsizetype close = remaining_.indexOf(kRideClose, blockStart);
  if (close < 0) {
    endedUnclosed_ = true;
    // With nothing left, later calls find no open tag and also return nothing.
    remaining_ = {};
    return std::nullopt;
  }
  const QStringView block = remaining_.sliced(blockStart, close - blockStart);
  remaining_ = remaining_.sliced(close + kRideClose.size());
  return block;
}
