/*
 * Inspects a feed's bytes without filling a table and gathers warnings about what the display
 * would drop, garble or refuse. InspectFeed checks the encoding and the enclosing block first and
 * returns early when no ride can be found. Otherwise it walks the ride blocks once, collecting
 * unknown tags, undecoded entities and the first value that fails to convert, and words the
 * collected findings after the walk. It shares the decoding, tag search and conversions with the
 * feed reader, so both judge a value alike.
 */
#include "feed/FeedWarnings.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <map>
#include <vector>

#include "common/KorvelError.h"
#include "common/TextEncodings.h"
#include "feed/FeedConversions.h"
#include "feed/FeedReader.h"
#include "feed/RideBlocks.h"
#include "feed/RideDisplay.h"

namespace {

const QString kInfoOpen = QStringLiteral("<KorvelInfoBlok>");
const QString kInfoClose = QStringLiteral("</KorvelInfoBlok>");
// More findings of one kind than this are summed up in one line.
constexpr int kMaxListed = 10;

constexpr BrelloField kFields[] = {
    BrelloField::Ritnummer, BrelloField::Reiziger, BrelloField::Wagen,    BrelloField::Datum,
    BrelloField::Tijdstip,  BrelloField::Verwacht, BrelloField::Opmerking};

QString FieldList() {
  QStringList names;
  for (BrelloField field : kFields) names << FieldName(field);
  return names.join(QStringLiteral(", "));
}

bool IsFieldName(QStringView name) {
  for (BrelloField field : kFields)
    if (name == FieldName(field)) return true;
  return false;
}

// The field name that differs from the given one only in case, or empty text when there is none.
// The caller has already ruled out exact matches.
QString SameNameOtherCase(QStringView name) {
  for (BrelloField field : kFields)
    if (name.compare(FieldName(field), Qt::CaseInsensitive) == 0) return FieldName(field);
  return {};
}

// These must stay the same marks that DecodeByByteOrderMark knows; otherwise the encoding warning
// would speak of files that are not read as Windows-1252.
bool HasByteOrderMark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
         bytes.startsWith("\xFE\xFF");
}

// UTF-8 without a mark is read as Windows-1252: say so with the first character it garbles.
void CheckEncoding(QByteArrayView bytes, QStringList& warnings) {
  if (HasByteOrderMark(bytes)) return;
  qsizetype first = -1;
  for (qsizetype i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
      first = i;
      break;
    }
  // Pure ASCII reads the same in both encodings, so there is nothing to warn about.
  if (first < 0) return;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString asUtf8 = utf8.decode(bytes);
  if (utf8.hasError()) return;  // not UTF-8: Windows-1252 is what it is meant to be
  // All bytes before the first high one are ASCII, so the decoded prefix has the same length and
  // its size is the index of the garbled character. An 'é' is the bytes C3 A9, which Windows-1252
  // shows as 'Ã©'.
  const QString sample = asUtf8.mid(QString::fromUtf8(bytes.first(first)).size(), 1);
  warnings << QStringLiteral(
                  "the file is UTF-8 without a byte-order mark: it is read as Windows-1252, so "
                  "'%1' is shown as '%2' (start the file with the mark EF BB BF, or write "
                  "Windows-1252)")
                  .arg(sample, DecodeWindows1252(sample.toUtf8()));
}

// What is known of one unknown tag or one entity text. The ride is the first one it was met in.
// For a tag, where holds the field name it matches apart from case, or nothing; for an entity, it
// holds the field in which it was first met.
struct Finding {
  int ride;
  QString where;
  int count;
};

// Tags of a ride block that the reader does not know, and field tags that are never closed.
void CheckTags(QStringView block, int ride, std::map<QString, Finding>& unknown,
               std::vector<QString>& order, QStringList& warnings) {
  for (qsizetype at = block.indexOf(u'<'); at >= 0; at = block.indexOf(u'<', at + 1)) {
    const qsizetype end = block.indexOf(u'>', at + 1);
    // Without a '>' after this '<' no later one can form a tag either.
    if (end < 0) break;
    const QStringView inside = block.sliced(at + 1, end - at - 1);
    // A stray '<' reaches to the end of the next tag: in "a < b <X>" the first candidate is " b
    // <X". It is skipped here, and the inner '<' gets its own turn.
    if (inside.isEmpty() || inside.contains(u'<')) continue;
    if (inside.startsWith(u'/') || inside.startsWith(u'?') || inside.startsWith(u'!')) continue;
    if (IsFieldName(inside)) continue;
    // The cut keeps a warning line short. Names that agree in their first 60 characters therefore
    // share one entry.
    const QString tag = QStringLiteral("<%1>").arg(inside.left(60));
    auto found = unknown.find(tag);
    if (found == unknown.end()) {
      unknown.emplace(tag, Finding{ride, SameNameOtherCase(inside), 1});
      // The map sorts by text; this list keeps the order of first appearance, in which the
      // warnings are given.
      order.push_back(tag);
    } else if (found->second.ride != ride) {
      ++found->second.count;
    }
  }
  for (BrelloField field : kFields) {
    const QString name = FieldName(field);
    const QString open = u'<' + name + u'>';
    const qsizetype openAt = block.indexOf(open);
    // A field whose opening tag is absent gives no warning: it simply has no value.
    if (openAt < 0) continue;
    if (block.indexOf(QStringLiteral("</%1>").arg(name), openAt + open.size()) < 0)
      warnings << QStringLiteral("ride %1: %2 has no </%3> after it: the ride has no %3")
                      .arg(QString::number(ride), open, name);
  }
}

void CheckEntities(QStringView block, int ride, std::map<QString, Finding>& entities,
                   std::vector<QString>& order) {
  // Matches by shape alone, whether or not such a name exists: "&amp;", "&#233;" and "&#xE9;"
  // match, while the bare ampersand in "A & B" does not. Being static, the pattern is built once
  // for all rides.
  static const QRegularExpression entity(
      QStringLiteral("&(?:[A-Za-z][A-Za-z0-9]*|#[0-9]+|#[xX][0-9A-Fa-f]+);"));
  for (BrelloField field : kFields) {
    const QStringView value = ReadXMLTag(block, FieldName(field));
    for (auto it = entity.globalMatch(value); it.hasNext();) {
      const QString text = it.next().captured();
      auto found = entities.find(text);
      if (found == entities.end()) {
        entities.emplace(text, Finding{ride, FieldName(field), 1});
        order.push_back(text);
      } else {
        // Counts each occurrence, also a repeated one within the same ride, which is why the
        // warning speaks of times in all.
        ++found->second.count;
      }
    }
  }
}

// A value that failed to convert, with its field. An empty field name means that no fault was
// found.
struct Fault {
  QString field;
  QString value;
};

// The first value that does not convert, in the order in which the reader converts a ride's
// fields (so that it is the one whose message the reader gives).
Fault FindFault(QStringView block, const RegionalSettings& settings, int referenceYear) {
  const auto tag = [&](BrelloField field) { return ReadXMLTag(block, FieldName(field)); };
  const QString ritnummer = FieldName(BrelloField::Ritnummer);
  // The converted values are dropped; only whether a conversion throws matters. The text fields
  // are not tried, since the reader merely cuts them to length and they cannot fail.
  try {
    ConvertInteger(tag(BrelloField::Ritnummer), ritnummer);
  } catch (const KorvelError&) {
    return {ritnummer, tag(BrelloField::Ritnummer).toString()};
  }
  for (BrelloField field : {BrelloField::Tijdstip, BrelloField::Verwacht}) {
    try {
      ConvertDateTime(tag(field), settings, referenceYear);
    } catch (const KorvelError&) {
      return {FieldName(field), tag(field).toString()};
    }
  }
  try {
    ConvertDate(tag(BrelloField::Datum), settings, referenceYear);
  } catch (const KorvelError&) {
    return {FieldName(BrelloField::Datum), tag(BrelloField::Datum).toString()};
  }
  return {};
}

// Whether a date or time that did not convert is written in another layout than the regional
// settings' (another separator, another number of parts), rather than being a wrong day or hour.
bool OtherLayout(const QString& value, const RegionalSettings& settings) {
  // Judges the date and the time separately, after runs of blanks have been reduced to one.
  const QStringList parts = value.simplified().split(u' ', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const bool looksLikeTime = part.contains(u':') || part.contains(settings.timeSeparator);
    if (looksLikeTime) {
      if (!part.contains(settings.timeSeparator)) return true;
    } else {
      const QStringList pieces = part.split(settings.date.separator);
      // With '-' as the separator, "2024/03/05" stays in one piece and counts as another layout,
      // while "32-01-2024" has its three pieces and is just a wrong day.
      if (pieces.size() != 3) return true;
      // A year where the regional settings put the day or the month (2024-03-05 for 05-03-2024).
      for (int i = 0; i < 3; ++i)
        if (settings.date.order[i] != DateLayout::Year && pieces[i].size() > 2) return true;
    }
  }
  return false;
}

QString Plural(int count, const char* one, const char* many) {
  return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

}  // namespace

namespace {

// A date and time in the locale's short date layout and its time separator, built from the
// given day, month, year, hour and minute parts.
QString InShortDateLayout(const QLocale& locale, const QString& day, const QString& month,
                          const QString& year, const QString& hour, const QString& minute) {
  const DateLayout layout = ShortDateLayout(locale);
  QStringList parts;
  for (DateLayout::Part part : layout.order)
    parts << (part == DateLayout::Day ? day : part == DateLayout::Month ? month : year);
  // With day, month, year, '-' and ':' the example parts give "17-12-2026 14:05".
  return parts.join(layout.separator) + u' ' + hour + TimeSeparator(locale) + minute;
}

}  // namespace

// Built from the same layout functions as the conversions, so the advice in a warning follows the
// order and separators that the parser expects.
QString ExpectedDateTimePattern(const QLocale& locale) {
  return InShortDateLayout(locale, QStringLiteral("dd"), QStringLiteral("MM"),
                           QStringLiteral("yyyy"), QStringLiteral("HH"), QStringLiteral("mm"));
}

// Day 17 cannot be mistaken for a month, so the example shows the order of the parts by itself.
QString ExpectedDateTimeExample(const QLocale& locale) {
  return InShortDateLayout(locale, QStringLiteral("17"), QStringLiteral("12"),
                           QStringLiteral("2026"), QStringLiteral("14"), QStringLiteral("05"));
}

FeedInspection InspectFeed(QByteArrayView bytes, const QLocale& locale) {
  FeedInspection result;
  QStringList& warnings = result.warnings;
  CheckEncoding(bytes, warnings);

  // Decoded here as well because FeedTextFromBytes cuts the text at the NUL, after which its
  // position could no longer be told.
  const QString decoded = DecodeByByteOrderMark(bytes);
  const qsizetype nul = decoded.indexOf(QChar(u'\0'));
  if (nul >= 0)
    warnings << QStringLiteral(
                    "the file holds a NUL character after %1: everything after it is ignored")
                    .arg(Plural(static_cast<int>(nul), "character", "characters"));
  const QString text = FeedTextFromBytes(bytes);

  // Only the first occurrence of each tag counts. The three ways in which they fail to enclose
  // anything each get a warning of their own and end the inspection, as there are no rides to look
  // at.
  const qsizetype infoOpen = text.indexOf(kInfoOpen);
  const qsizetype infoClose = text.indexOf(kInfoClose);
  if (infoOpen < 0) {
    warnings << QStringLiteral("no <KorvelInfoBlok> in the file: the display shows no rides");
    return result;
  }
  if (infoClose < 0) {
    warnings << QStringLiteral("no </KorvelInfoBlok> in the file: the display shows no rides");
    return result;
  }
  if (infoClose < infoOpen) {
    warnings << QStringLiteral(
        "the first </KorvelInfoBlok> stands before the first <KorvelInfoBlok>: the display shows "
        "no rides");
    return result;
  }

  // Looked up once before the loop, so that all rides are judged by the same settings and the same
  // year.
  const RegionalSettings settings = RegionalSettings::Of(locale);
  const int referenceYear = QDate::currentDate().year();
  std::map<QString, Finding> unknown, entities;
  std::vector<QString> unknownOrder, entityOrder;
  int rides = 0;
  Fault fault;
  RideBlocks blocks(text);
  while (const std::optional<QStringView> block = blocks.Next()) {
    // Rides are numbered from 1, which leaves 0 in faultRide free to mean that no fault was found.
    ++rides;
    CheckTags(*block, rides, unknown, unknownOrder, warnings);
    CheckEntities(*block, rides, entities, entityOrder);
    // Only the first fault is sought, because the reader stops at it. Later rides are still
    // checked for tags and entities.
    if (result.faultRide == 0) {
      fault = FindFault(*block, settings, referenceYear);
      if (!fault.field.isEmpty()) {
        result.faultRide = rides;
        result.faultField = fault.field;
      }
    }
  }
  // The counter holds the blocks handed out so far, so after four of them the unclosed one is
  // named ride 5.
  if (blocks.EndedAtUnclosedBlock())
    warnings << QStringLiteral(
                    "ride %1 has no </RitInformatie> before </KorvelInfoBlok>: it is left out")
                    .arg(rides + 1);
  if (rides == 0)
    warnings << QStringLiteral(
        "no complete <RitInformatie> block in the <KorvelInfoBlok>: the display shows no rides");

  int listed = 0;
  for (const QString& tag : unknownOrder) {
    // Raised before the test, so ten tags get a line of their own and the eleventh ends the loop.
    // With 13 unknown tags the summary below says "3 more unknown tags like these".
    if (++listed > kMaxListed) break;
    const Finding& finding = unknown.at(tag);
    QString line = QStringLiteral("ride %1: tag %2 is not one of %3 and is ignored")
                       .arg(QString::number(finding.ride), tag, FieldList());
    if (!finding.where.isEmpty())
      line += QStringLiteral(" (names are case-sensitive: <%1>)").arg(finding.where);
    if (finding.count > 1)
      line +=
          QStringLiteral("; also in %1").arg(Plural(finding.count - 1, "more ride", "more rides"));
    warnings << line;
  }
  if (unknownOrder.size() > kMaxListed)
    warnings << QStringLiteral("%1 like these")
                    .arg(Plural(static_cast<int>(unknownOrder.size()) - kMaxListed,
                                "more unknown tag", "more unknown tags"));

  // Entities have their own allowance of lines, whatever the tags used up.
  listed = 0;
  for (const QString& text : entityOrder) {
    if (++listed > kMaxListed) break;
    const Finding& finding = entities.at(text);
    QString line = QStringLiteral(
                       "ride %1, %2: '%3' is shown as written, entities are not decoded (write "
                       "the character itself)")
                       .arg(QString::number(finding.ride), finding.where, text);
    if (finding.count > 1)
      line += QStringLiteral("; %1 in all").arg(Plural(finding.count, "time", "times"));
    warnings << line;
  }
  if (entityOrder.size() > kMaxListed)
    warnings << QStringLiteral("%1 like these")
                    .arg(Plural(static_cast<int>(entityOrder.size()) - kMaxListed, "more entity",
                                "more entities"));

  // A faulty ride number says nothing about date layout, so it is left out. The fault still holds
  // the first failing value here, because the loop stops replacing it once faultRide is set.
  if (result.faultRide > 0 && result.faultField != FieldName(BrelloField::Ritnummer) &&
      OtherLayout(fault.value, settings))
    warnings << QStringLiteral(
                    "the dates do not fit the regional settings (%1): they are read as %2, for "
                    "example %3 (%4 and %5 may also be a time alone)")
                    .arg(locale.name(), ExpectedDateTimePattern(locale),
                         ExpectedDateTimeExample(locale), FieldName(BrelloField::Tijdstip),
                         FieldName(BrelloField::Verwacht));
  return result;
}
