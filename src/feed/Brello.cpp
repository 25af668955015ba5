/*
 * Changes the ride table between paired signals: the aboutTo signal goes out before the rows
 * change and its counterpart afterwards, so a listener can prepare while the old rows still stand.
 */
#include "feed/Brello.h"

#include <utility>

#include "common/KorvelError.h"

void Brello::Open() {
  if (active_) return;
  Q_EMIT aboutToReset();
  active_ = true;
  rides_.clear();
  recNo_ = 0;
  Q_EMIT reset();
}

void Brello::Close() {
  if (!active_) return;
  Q_EMIT aboutToReset();
  active_ = false;
  rides_.clear();
  recNo_ = 0;
  Q_EMIT reset();
}

void Brello::Append(Ride ride) {
  if (!active_)
    throw KorvelError(QStringLiteral("Brello: Cannot perform this operation on a closed dataset"));
  const int row = RecordCount();
  Q_EMIT aboutToAppend(row);
  rides_.push_back(std::move(ride));
  recNo_ = row + 1;
  Q_EMIT appended(row);
}

void Brello::TakeContentsOf(Brello& other) {
  if (&other == this) return;
  Q_EMIT aboutToReset();
  Q_EMIT other.aboutToReset();
  // The other table is already closed, empty and at record 0 before either reset() goes out.
  active_ = std::exchange(other.active_, false);
  rides_ = std::exchange(other.rides_, {});
  recNo_ = std::exchange(other.recNo_, 0);
  Q_EMIT other.reset();
  Q_EMIT reset();
}

void Brello::First() { recNo_ = rides_.empty() ? 0 : 1; }
