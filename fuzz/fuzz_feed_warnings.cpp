// Any bytes in the feed file: the checker's inspection must not crash, hang or read out of bounds,
// and the ride it names as the one whose value stops the reading must be the ride at which the
// reader itself stops (none when the reader reads the whole feed).
#include <QLocale>
#include <cstddef>
#include <cstdint>

#include "common/KorvelError.h"
#include "feed/Brello.h"
#include "feed/FeedReader.h"
#include "feed/FeedWarnings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QLocale locales[] = {QLocale(QStringLiteral("nl_NL")),
                                    QLocale(QStringLiteral("nl_BE")),
                                    QLocale(QStringLiteral("en_US"))};
  const QLocale& locale = locales[size % 3];
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Brello table;
  bool stopped = false;
  try {
    ReadFeedText(FeedTextFromBytes(bytes), table, locale);
  } catch (const KorvelError&) {
    stopped = true;
  }
  const FeedInspection inspection = InspectFeed(bytes, locale);
  const int expected = stopped ? table.RecordCount() + 1 : 0;
  if (inspection.faultRide != expected) __builtin_trap();
  if (stopped == inspection.faultField.isEmpty()) __builtin_trap();
  return 0;
}
