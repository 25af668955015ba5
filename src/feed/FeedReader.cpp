#include "feed/FeedReader.h"

#include <QDir>

#include "common/TextEncodings.h"
#include "feed/FeedConversions.h"
#include "feed/FeedFileError.h"
#include "feed/RideBlocks.h"
#include "feed/RideDisplay.h"
#include "platform/SafeFileIO.h"

namespace {

// The position of the first "<tag>" (or "</tag>") in the text, or -1. Jumps from one '<' to the
// next instead of searching for the whole tag: a ride block holds few of them, and no tag text
// has to be built for every value.
qsizetype FindTag(QStringView text, QStringView name, bool closing) {
  const qsizetype nameAt = closing ? 2 : 1;
  const qsizetype length = nameAt + name.size() + 1;
  for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
    if (text.size() - at < length) return -1;
    if (closing && text[at + 1] != u'/') continue;
    if (text[at + nameAt + name.size()] == u'>' && text.sliced(at + nameAt, name.size()) == name)
      return at;
  }
  return -1;
}

// Whether the text already obeys the NUL and line-end rules, so that it need not be copied.
bool IsNormalised(QStringView text) {
  if (!text.isEmpty() && !text.endsWith(u"\r\n")) return false;
  const QChar* data = text.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = data[i].unicode();
    if (c == u'\0') return false;
    if (c == u'\r' && data[i + 1] != u'\n') return false;  // the text ends with LF, so i + 1 exists
    if (c == u'\n' && (i == 0 || data[i - 1] != u'\r')) return false;
  }
  return true;
}

// Fills one ride from its block, in the order in which the fields are converted, so that the first
// faulty value in that order is the one reported.
Ride ReadRide(QStringView block, const RegionalSettings& settings, int referenceYear) {
  const auto tag = [&](BrelloField field) { return ReadXMLTag(block, FieldName(field)); };
  Ride ride;
  ride.Ritnummer = ConvertInteger(tag(BrelloField::Ritnummer), FieldName(BrelloField::Ritnummer));
  ride.Reiziger = CutText(tag(BrelloField::Reiziger), Brello::ReizigerSize);
  const QStringView wagen = tag(BrelloField::Wagen);
  // The dispatch system writes "0" for a ride without a car yet; only that exact text means it.
  ride.Wagen = wagen == u"0" ? QString() : CutText(wagen, Brello::WagenSize);
  ride.Opmerking = CutText(tag(BrelloField::Opmerking), Brello::OpmerkingSize);
  ride.Tijdstip = ConvertDateTime(tag(BrelloField::Tijdstip), settings, referenceYear);
  ride.Verwacht = ConvertDateTime(tag(BrelloField::Verwacht), settings, referenceYear);
  ride.Datum = ConvertDate(tag(BrelloField::Datum), settings, referenceYear);
  return ride;
}

void EmptyTable(Brello& table) {
  table.Close();
  table.Open();
}

// Reads the ride blocks of an already normalised feed text into an empty, open table.
void ReadRides(QStringView feedText, Brello& table, const QLocale& locale,
               const std::function<void()>& afterEachRide) {
  const int referenceYear = QDate::currentDate().year();
  const RegionalSettings settings = RegionalSettings::Of(locale);
  RideBlocks blocks(feedText);
  while (const std::optional<QStringView> block = blocks.Next()) {
    table.Append(ReadRide(*block, settings, referenceYear));
    if (afterEachRide) afterEachRide();
  }
}

}  // namespace

QStringView ReadXMLTag(QStringView text, QStringView tag) {
  const qsizetype open = FindTag(text, tag, false);
  if (open < 0) return {};
  const qsizetype close = FindTag(text, tag, true);
  const qsizetype valueStart = open + tag.size() + 2;
  if (close < 0 || close <= valueStart) return {};
  return text.sliced(valueStart, close - valueStart);
}

QString NormaliseFeedText(QStringView text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text = text.first(nul);
  QString result;
  result.reserve(text.size() + text.size() / 16 + 2);
  const QChar* data = text.data();
  const qsizetype size = text.size();
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = data[i];
    if (c != u'\r' && c != u'\n') continue;
    result.append(QStringView(data + lineStart, i - lineStart));
    result.append(u"\r\n");
    if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') ++i;
    lineStart = i + 1;
  }
  if (lineStart < size) {
    result.append(QStringView(data + lineStart, size - lineStart));
    result.append(u"\r\n");
  }
  return result;
}

QString FeedTextFromBytes(QByteArrayView bytes) {
  QString text = DecodeByByteOrderMark(bytes);
  // The dispatch system writes CR LF already; then the decoded text can be kept as it is.
  if (IsNormalised(text)) return text;
  return NormaliseFeedText(text);
}

void ReadFeedText(QStringView text, Brello& table, const QLocale& locale,
                  const std::function<void()>& afterEachRide) {
  EmptyTable(table);
  ReadRides(NormaliseFeedText(text), table, locale, afterEachRide);
}

void ReadFeedIntoTable(const QString& path, Brello& table, const QLocale& locale,
                       const std::function<void()>& afterEachRide) {
  EmptyTable(table);
  ReadRides(FeedTextFromBytes(ReadFeedBytes(path)), table, locale, afterEachRide);
}

QByteArray ReadFeedBytes(const QString& path) {
  // Read-only: other readers may share the file; on Windows the dispatch system cannot write it
  // meanwhile, elsewhere there is no such lock to take. Only a regular file is read, and opening
  // never waits: a FIFO in its place would hold the monitor for good.
  const QString shownPath = QDir::toNativeSeparators(path);
  QByteArray bytes;
  QString error;
  bool opened = false;
  if (!ReadRegularFile(path, &bytes, &error, kMaxFeedBytes, &opened))
    throw FeedFileError((opened ? QStringLiteral("Cannot read file \"%1\". %2")
                                : QStringLiteral("Cannot open file \"%1\". %2"))
                            .arg(shownPath, error));
  return bytes;
}

void ReadFeedBytesIntoTable(QByteArrayView bytes, Brello& table, const QLocale& locale,
                            const std::function<void()>& afterEachRide) {
  EmptyTable(table);
  ReadRides(FeedTextFromBytes(bytes), table, locale, afterEachRide);
}
