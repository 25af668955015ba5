// Any bytes in the feed file: the reading may raise KorvelError, but must not crash, hang or read
// out of bounds. The text path is the file path without the disk.
#include <QLocale>
#include <cstddef>
#include <cstdint>

#include "common/KorvelError.h"
#include "feed/Brello.h"
#include "feed/FeedReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QLocale locales[] = {QLocale(QStringLiteral("nl_NL")),
                                    QLocale(QStringLiteral("nl_BE"))};
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = FeedTextFromBytes(bytes);
  // Line ends and NUL are already settled; normalising again must change nothing.
  if (NormaliseFeedText(text) != text) __builtin_trap();
  Brello table;
  int rides = 0;
  try {
    ReadFeedText(text, table, locales[size % 2], [&] { ++rides; });
  } catch (const KorvelError&) {
  }
  if (rides != table.RecordCount() || !table.Active()) __builtin_trap();
  return 0;
}
