#pragma once

#include <QStringView>
#include <optional>

// The ride blocks of a normalised feed text, in order: the text between each "<RitInformatie>"
// and the next "</RitInformatie>" within the info block. The reader and korvel-feedcheck's
// warnings both walk the feed through this, so that they agree on what a ride is. The rest of the
// text only moves forward, so a whole walk costs time linear in the text's size.
class RideBlocks {
 public:
  explicit RideBlocks(QStringView feedText);

  // The next complete ride block, or nothing. A block that is opened but never closed (one the
  // dispatch system is still writing) ends the walk, and the rides before it count as the feed.
  std::optional<QStringView> Next();
  // The walk ended at such an unclosed block.
  bool EndedAtUnclosedBlock() const { return endedUnclosed_; }

 private:
  QStringView remaining_;
  bool endedUnclosed_ = false;
};
