// The tag reader, the feed text rules, the conversions and the reading of a feed into the table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "feed/Brello.h"
#include "feed/FeedConversions.h"
#include "feed/FeedFileError.h"
#include "feed/FeedReader.h"
#include "feed/RideBlocks.h"
#include "support/TempProgramFolder.h"

namespace {

// The tests hand the locale to each conversion, so the outcome does not hang on the regional
// settings of the machine that runs them.
const QLocale kNl(QStringLiteral("nl_NL"));
const QLocale kBe(QStringLiteral("nl_BE"));
// KORVEL_TEST_DATA must be a string literal, since it is joined to the next literal at compile
// time. The closing slash lets a file name be appended directly.
const QString kData = QStringLiteral(KORVEL_TEST_DATA "/feed/");

// QDateTime compares moments, not the digits shown. The expected values are in UTC, so a
// conversion that returned local time would fail on a machine in another time zone.
QDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
// A time without a date is carried on ZeroDate(), so the expected value needs that date too and
// not just the right clock time.
QDateTime TimeAlone(int h, int mi, int s = 0) {
  return QDateTime(ZeroDate(), QTime(h, mi, s), Qt::UTC);
}

// Returns the message of a KorvelError and lets exceptions of other types through, which fails the
// test. The closing marker differs from the messages the tests expect, so an action that raises
// nothing shows up as a mismatch.
QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const KorvelError& error) {
    return error.message();
  }
  return QStringLiteral("(no error)");
}

// ---- ReadXMLTag ----------------------------------------------------------------------------

struct TagCase {
  // The view made from this pointer ends at the first NUL, so a case with a NUL inside its text
  // cannot be written in this table.
  const char16_t* text;
  const char16_t* tag;
  const char16_t* expected;
};

// A missing, reversed or unclosed pair gives the same empty text as an empty pair, so a caller
// cannot tell them apart. In "</A><A>x</A>" the first closing tag is at 0 and the opening tag at
// 4, so the result is empty although a good pair follows. The content comes back as it stands:
// spaces and line ends stay, and "&amp;" is not decoded.
TEST(ReadXMLTag, FindsTheFirstPairOnly) {
  const TagCase cases[] = {
      {u"<A>x</A>", u"A", u"x"},
      {u"pre<A>x y </A>post", u"A", u"x y "},
      {u"<A>first</A><A>second</A>", u"A", u"first"},
      {u"<A>\r\nline\r\n</A>", u"A", u"\r\nline\r\n"},
      {u"<A></A>", u"A", u""},
      {u"</A>x<A>", u"A", u""},      // closing before opening
      {u"</A><A>x</A>", u"A", u""},  // the first closing tag counts, even before the opening
      {u"<A>no close", u"A", u""},
      {u"no open</A>", u"A", u""},
      {u"<a>x</a>", u"A", u""},           // case matters
      {u"<A id=\"1\">x</A>", u"A", u""},  // attributes hide the tag
      {u"<AB>x</AB><A>y</A>", u"A", u"y"},
      {u"<A>&amp;</A>", u"A", u"&amp;"},
  };
  for (const TagCase& c : cases)
    EXPECT_EQ(ReadXMLTag(QStringView(c.text), QStringView(c.tag)).toString(),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.text).toStdString();
}

struct RideBlocksCase {
  const char16_t* text;
  std::vector<QString> blocks;
  // What EndedAtUnclosedBlock must say once the walk has run out: true for a ride that was opened
  // but not closed, false for an ordinary end.
  bool endedUnclosed;
};

// The walk that the reader and the feed check share: what counts as a ride, and where it stops.
TEST(RideBlocks, CompleteBlocksInsideTheInfoBlockOnly) {
  // An empty ride block still counts as a ride, so the second case expects one empty text and not
  // an empty list. The "x" between two blocks in the first case is skipped. Rides before the info
  // block, or without one, give nothing and are not reported as unclosed.
  const RideBlocksCase cases[] = {
      {u"<KorvelInfoBlok><RitInformatie>a</RitInformatie>x<RitInformatie>b</RitInformatie>"
       u"</KorvelInfoBlok>",
       {QStringLiteral("a"), QStringLiteral("b")},
       false},
      {u"<KorvelInfoBlok><RitInformatie></RitInformatie></KorvelInfoBlok>", {QString()}, false},
      // One still being written ends the walk; the rides before it stand.
      {u"<KorvelInfoBlok><RitInformatie>a</RitInformatie><RitInformatie>b</KorvelInfoBlok>",
       {QStringLiteral("a")},
       true},
      {u"<RitInformatie>a</RitInformatie><KorvelInfoBlok></KorvelInfoBlok>", {}, false},
      {u"<RitInformatie>a</RitInformatie>", {}, false},
      {u"<KorvelInfoBlok>no rides</KorvelInfoBlok>", {}, false},
  };
  for (const RideBlocksCase& c : cases) {
    RideBlocks walk{QStringView(c.text)};
    std::vector<QString> blocks;
    // The loop tests the optional and not the text in it. A test for empty text would stop at an
    // empty ride block and lose the rides after it.
    while (const std::optional<QStringView> block = walk.Next())
      blocks.push_back(block->toString());
    EXPECT_EQ(blocks, c.blocks) << QString::fromUtf16(c.text).toStdString();
    // Asked only after Next has returned nothing, because the answer is about how the walk ended.
    EXPECT_EQ(walk.EndedAtUnclosedBlock(), c.endedUnclosed)
        << QString::fromUtf16(c.text).toStdString();
    // A finished walk stays finished, also after an unclosed block: another call must not start
    // over or step past the broken ride.
    EXPECT_FALSE(walk.Next().has_value());
  }
}

// ---- feed text ----------------------------------------------------------------------------

TEST(FeedText, EveryLineEndsWithCrLf) {
  // A lone CR, a lone LF and a CR LF pair each count as one line end, and the last line gets one
  // although the input has none.
  EXPECT_EQ(NormaliseFeedText(u"a\rb\nc\r\nd"), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
  // Two line ends stay two: the text already ends in one, so no third is added.
  EXPECT_EQ(NormaliseFeedText(u"a\n\n"), QStringLiteral("a\r\n\r\n"));
  // The first CR stands alone and the second pairs with the LF, which gives two line ends.
  // Counting each character by itself would give three.
  EXPECT_EQ(NormaliseFeedText(u"a\r\r\n"), QStringLiteral("a\r\n\r\n"));
  EXPECT_EQ(NormaliseFeedText(u"a\r\n"), QStringLiteral("a\r\n"));
  // Empty text has no line to end, so it does not become a single CR LF.
  EXPECT_EQ(NormaliseFeedText(u""), QString());
}

TEST(FeedText, NulEndsTheText) {
  // The NUL is added as a QChar between two literals. What follows it is dropped, its CR LF
  // included, so the line end in the result is the one added after "ab".
  const QString text = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd\r\n");
  EXPECT_EQ(NormaliseFeedText(text), QStringLiteral("ab\r\n"));
  // The length is given because QByteArray would otherwise stop at the NUL and the test would see
  // an empty array.
  EXPECT_EQ(FeedTextFromBytes(QByteArray("\0x", 2)), QString());
}

TEST(FeedText, DecodesByByteOrderMarkElseWindows1252) {
  // With the mark EF BB BF the bytes C3 BC are one character, ü. The mark itself does not appear
  // in the text.
  EXPECT_EQ(FeedTextFromBytes("\xEF\xBB\xBFM\xC3\xBCller"), QStringLiteral("Müller\r\n"));
  // Without a mark each byte is one character of Windows-1252: FC is ü and 80 is the euro sign,
  // which Latin-1 does not have there.
  EXPECT_EQ(FeedTextFromBytes("M\xFCller \x80"), QStringLiteral("Müller €\r\n"));
  // Here the zero bytes are halves of UTF-16 units and not NUL characters. The bytes must
  // therefore be decoded before the text is cut at a NUL, or this text would end after "M".
  EXPECT_EQ(FeedTextFromBytes(QByteArray("\xFF\xFEM\0\xFC\0", 6)), QStringLiteral("Mü\r\n"));
  EXPECT_EQ(FeedTextFromBytes(QByteArray("\xFE\xFF\0M\0\xFC", 6)), QStringLiteral("Mü\r\n"));
  // A UTF-16 NUL is a character of the text, so it ends the text there too.
  EXPECT_EQ(FeedTextFromBytes(QByteArray("\xFF\xFEM\0\0\0x\0", 8)), QStringLiteral("M\r\n"));
}

// ---- conversions --------------------------------------------------------------------------

TEST(Conversions, Integer) {
  // Empty text means no value and is no error, while a single space, among the bad values below,
  // is an error.
  EXPECT_EQ(ConvertInteger(u"", QStringLiteral("Ritnummer")), std::nullopt);
  EXPECT_EQ(ConvertInteger(u"42", QStringLiteral("Ritnummer")), 42);
  EXPECT_EQ(ConvertInteger(u" -42 ", QStringLiteral("Ritnummer")), -42);
  EXPECT_EQ(ConvertInteger(u"+7", QStringLiteral("Ritnummer")), 7);
  EXPECT_EQ(ConvertInteger(u"007", QStringLiteral("Ritnummer")), 7);
  EXPECT_EQ(ConvertInteger(u"2147483647", QStringLiteral("Ritnummer")), 2147483647);
  EXPECT_EQ(ConvertInteger(u"-2147483648", QStringLiteral("Ritnummer")),
            std::numeric_limits<qint32>::min());
  // The bad values include the first number past each end of the 32-bit range, one too long for 64
  // bits, a sign without digits, a thousands separator, hexadecimal, and digits of another script.
  for (const char16_t* bad : {u"12a", u"2147483648", u"-2147483649", u"99999999999999999999", u" ",
                              u"-", u"1 2", u"1.0", u"1.000", u"0x10", u"١٢"}) {
    const QString text = QString::fromUtf16(bad);
    // The message quotes the text as it was given, without trimming, so for " " the space stands
    // between the quotes.
    EXPECT_EQ(ErrorOf([&] { ConvertInteger(text, QStringLiteral("Ritnummer")); }),
              QStringLiteral("'%1' is not a valid integer value for field 'Ritnummer'").arg(text))
        << text.toStdString();
  }
}

struct DateCase {
  const char16_t* text;
  // A default QDate is invalid, and the loop takes that as the sign to expect the error message
  // instead of a value.
  QDate expected;  // null: an error
};

// The year 2025 is passed in as the current year, so the cases with two-digit years do not change
// with the calendar. Day and month may have one or two digits and the year two or four; "202" and
// "02024" are errors. A sign is refused here, although ConvertInteger accepts "+7".
TEST(Conversions, DateUnderNlNl) {
  const DateCase cases[] = {
      {u"05-03-2024", QDate(2024, 3, 5)},
      {u"5-3-2024", QDate(2024, 3, 5)},
      {u" 5-3-2024 ", QDate(2024, 3, 5)},
      {u"29-02-2024", QDate(2024, 2, 29)},
      {u"05-03-24", QDate(2024, 3, 5)},
      {u"05-03-74", QDate(2074, 3, 5)},
      {u"05-03-75", QDate(1975, 3, 5)},
      {u"31-12-9999", QDate(9999, 12, 31)},
      {u"29-02-2023", QDate()},
      {u"31-04-2024", QDate()},
      {u"00-03-2024", QDate()},
      {u"05-13-2024", QDate()},
      {u"05/03/2024", QDate()},
      {u"2024-03-05", QDate()},
      {u"05-03", QDate()},
      {u"05-03-2024-1", QDate()},
      {u"05-03-202", QDate()},
      {u"05-03-02024", QDate()},
      {u"005-03-2024", QDate()},
      {u"05-03-2024 10:00", QDate()},
      {u"5--2024", QDate()},
      {u"a-b-c", QDate()},
      {u"+5-3-2024", QDate()},
      {u"05-03-0000", QDate()},
      {u" ", QDate()},
  };
  for (const DateCase& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    if (c.expected.isValid()) {
      EXPECT_EQ(ConvertDate(text, kNl, 2025), c.expected) << text.toStdString();
    } else {
      // The two single quotes on each side are part of the message and not an escape.
      EXPECT_EQ(ErrorOf([&] { ConvertDate(text, kNl, 2025); }),
                QStringLiteral("''%1'' is not a valid date").arg(text))
          << text.toStdString();
    }
  }
  EXPECT_EQ(ConvertDate(u"", kNl, 2025), std::nullopt);
}

TEST(Conversions, DateUnderNlBe) {
  // The separator must be that of the locale, but the number of digits need not follow its
  // pattern: "5/03" and "05/3" give the same day.
  EXPECT_EQ(ConvertDate(u"5/03/2024", kBe, 2025), QDate(2024, 3, 5));
  EXPECT_EQ(ConvertDate(u"05/3/24", kBe, 2025), QDate(2024, 3, 5));
  EXPECT_EQ(ErrorOf([] { ConvertDate(u"05-03-2024", kBe, 2025); }),
            QStringLiteral("''05-03-2024'' is not a valid date"));
}

TEST(Conversions, DateFollowsTheLocaleOrder) {
  // The same text means another day elsewhere: "3/5/2024" is 5 March here, but 3 May in a locale
  // that puts the day first.
  const QLocale us(QStringLiteral("en_US"));  // M/d/yy
  EXPECT_EQ(ConvertDate(u"3/5/2024", us, 2025), QDate(2024, 3, 5));
  const QLocale se(QStringLiteral("sv_SE"));  // yyyy-MM-dd
  EXPECT_EQ(ConvertDate(u"2024-03-05", se, 2025), QDate(2024, 3, 5));
  // The separator is right here and only the order is wrong: 2024 lands in the place of the day.
  EXPECT_THROW(ConvertDate(u"05-03-2024", se, 2025), KorvelError);
}

// The window spans a hundred years and starts fifty before the current year. For 2025 it runs from
// 1975 to 2074, so 74 gives 2074 and 75 gives 1975. For 2080 it runs from 2030 to 2129, so 10
// gives 2110 and 30 gives 2030.
TEST(Conversions, TwoDigitYearWindow) {
  EXPECT_EQ(ExpandTwoDigitYear(24, 2025), 2024);
  EXPECT_EQ(ExpandTwoDigitYear(74, 2025), 2074);
  EXPECT_EQ(ExpandTwoDigitYear(75, 2025), 1975);
  EXPECT_EQ(ExpandTwoDigitYear(99, 2025), 1999);
  EXPECT_EQ(ExpandTwoDigitYear(0, 2025), 2000);
  EXPECT_EQ(ExpandTwoDigitYear(10, 2080), 2110);
  EXPECT_EQ(ExpandTwoDigitYear(30, 2080), 2030);
}

struct DateTimeCase {
  const char16_t* text;
  // As in DateCase, a default value is invalid and makes the loop expect the error.
  QDateTime expected;  // invalid: an error
};

TEST(Conversions, DateTimeUnderNlNl) {
  // The time may stand alone, but the date may not. Hours and minutes are required and seconds are
  // optional; fractions and a fourth part are errors. With a.m. or p.m. the hour is on the
  // twelve-hour clock: "12:00 a.m." is midnight, "2:30 p.m." is 14:30 and "13:00 p.m." is refused.
  // More than one space between date and time is accepted, a "T" is not.
  const DateTimeCase cases[] = {
      {u"05-03-2024 09:15", At(2024, 3, 5, 9, 15)},
      {u"5-3-2024 9:05:07", At(2024, 3, 5, 9, 5, 7)},
      {u" 05-03-2024   09:15 ", At(2024, 3, 5, 9, 15)},
      {u"05-03-24 23:59:59", At(2024, 3, 5, 23, 59, 59)},
      {u"09:15", TimeAlone(9, 15)},
      {u"0:00", TimeAlone(0, 0)},
      {u"9:5", TimeAlone(9, 5)},
      {u" 14:30:15 ", TimeAlone(14, 30, 15)},
      {u"2:30 p.m.", TimeAlone(14, 30)},
      {u"12:00 a.m.", TimeAlone(0, 0)},
      {u"05-03-2024", QDateTime()},  // a date alone is not a date and time here
      {u"24:00", QDateTime()},
      {u"12:60", QDateTime()},
      {u"12:00:60", QDateTime()},
      {u"12", QDateTime()},
      {u"12:00:00:00", QDateTime()},
      {u"12.00", QDateTime()},
      {u"12:00.5", QDateTime()},
      {u"123:00", QDateTime()},
      {u"13:00 p.m.", QDateTime()},
      {u"31-02-2024 10:00", QDateTime()},
      {u"05-03-2024 25:00", QDateTime()},
      {u"05-03-2024T09:15", QDateTime()},
      {u"09:15 05-03-2024", QDateTime()},
      {u"morgen", QDateTime()},
      {u" ", QDateTime()},
  };
  for (const DateTimeCase& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    if (c.expected.isValid()) {
      EXPECT_EQ(ConvertDateTime(text, kNl, 2025), c.expected) << text.toStdString();
    } else {
      // The message is the one for a date and time, also where only the date part is wrong, as in
      // "31-02-2024 10:00".
      EXPECT_EQ(ErrorOf([&] { ConvertDateTime(text, kNl, 2025); }),
                QStringLiteral("''%1'' is not a valid date and time").arg(text))
          << text.toStdString();
    }
  }
  EXPECT_EQ(ConvertDateTime(u"", kNl, 2025), std::nullopt);
}

TEST(Conversions, DateTimeUnderNlBe) {
  EXPECT_EQ(ConvertDateTime(u"5/03/2024 09:15", kBe, 2025), At(2024, 3, 5, 9, 15));
  EXPECT_EQ(ConvertDateTime(u"09:15", kBe, 2025), TimeAlone(9, 15));
  EXPECT_THROW(ConvertDateTime(u"05-03-2024 09:15", kBe, 2025), KorvelError);
}

TEST(Conversions, TimeSeparatorOfTheLocale) {
  const QLocale fi(QStringLiteral("fi_FI"));  // d.M.yyyy and H.mm
  // Date and time share the dot in this locale, so the space has to tell them apart.
  EXPECT_EQ(ConvertDateTime(u"5.3.2024 9.15", fi, 2025), At(2024, 3, 5, 9, 15));
  EXPECT_THROW(ConvertDateTime(u"9:15", fi, 2025), KorvelError);
}

TEST(Conversions, CutTextKeepsSurrogatePairsWhole) {
  EXPECT_EQ(CutText(u"ABCDEF", 5), QStringLiteral("ABCDE"));
  EXPECT_EQ(CutText(u"AB", 5), QStringLiteral("AB"));
  // The limit counts UTF-16 units, and the car takes two, the fifth and sixth. Cutting at five
  // would leave half a pair, so the whole pair is kept and the result is six units long. A cut
  // text can thus be one unit over its limit.
  EXPECT_EQ(CutText(u"ABCD\U0001F695X", 5), QString::fromUtf16(u"ABCD\U0001F695"));
}

// ---- reading into the table ----------------------------------------------------------------

QString Feed(const QString& blocks) {
  // The info block has to be there, because rides outside it are not read.
  return QStringLiteral("<KorvelInfoBlok>\r\n") + blocks + QStringLiteral("</KorvelInfoBlok>\r\n");
}
QString Block(const QString& fields) {
  return QStringLiteral("<RitInformatie>") + fields + QStringLiteral("</RitInformatie>\r\n");
}

TEST(ReadFeed, FillsEveryFieldAndCallsBackAfterEachRide) {
  Brello table;
  int calls = 0;
  std::vector<int> countsSeen;
  // The fields stand in another order than they are converted in, and the remark holds a bare LF,
  // so the text rules are tested along with the fields.
  ReadFeedText(Feed(Block(QStringLiteral("<Ritnummer>7</Ritnummer><Reiziger>Jansen</Reiziger>"
                                         "<Wagen>12</Wagen><Datum>05-03-2024</Datum>"
                                         "<Tijdstip>05-03-2024 09:15</Tijdstip>"
                                         "<Verwacht>09:20</Verwacht>"
                                         "<Opmerking>a\nb</Opmerking>")) +
                    Block(QStringLiteral("<Ritnummer>8</Ritnummer>"))),
               table, kNl, [&] {
                 ++calls;
                 countsSeen.push_back(table.RecordCount());
               });
  ASSERT_TRUE(table.Active());
  ASSERT_EQ(table.RecordCount(), 2);
  // Whole rides are compared, so a field that was filled by mistake fails the test as well as one
  // that was missed.
  Ride first;
  first.Ritnummer = 7;
  first.Reiziger = QStringLiteral("Jansen");
  first.Wagen = QStringLiteral("12");
  first.Datum = QDate(2024, 3, 5);
  first.Tijdstip = At(2024, 3, 5, 9, 15);
  // The expected time stays on ZeroDate; it is not combined with the date of the ride.
  first.Verwacht = TimeAlone(9, 20);
  first.Opmerking = QStringLiteral("a\r\nb");
  EXPECT_EQ(table.ride(0), first);
  Ride second;
  // Only the number is set: nothing of the first ride may carry over into the second.
  second.Ritnummer = 8;
  EXPECT_EQ(table.ride(1), second);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(countsSeen, (std::vector<int>{1, 2}));  // called after each ride is posted
}

TEST(ReadFeed, CarZeroRule) {
  Brello table;
  // Only the exact text "0" becomes an empty car. "00", "0 " and " 0" are kept with their spaces,
  // so the field is neither trimmed nor read as a number. "123456" is cut to five characters. The
  // empty callback must be accepted here.
  ReadFeedText(
      Feed(Block(QStringLiteral("<Wagen>0</Wagen>")) + Block(QStringLiteral("<Wagen>00</Wagen>")) +
           Block(QStringLiteral("<Wagen>0 </Wagen>")) + Block(QStringLiteral("<Wagen> 0</Wagen>")) +
           Block(QString()) + Block(QStringLiteral("<Wagen>123456</Wagen>"))),
      table, kNl, {});
  ASSERT_EQ(table.RecordCount(), 6);
  EXPECT_EQ(table.ride(0).Wagen, QString());
  EXPECT_EQ(table.ride(1).Wagen, QStringLiteral("00"));
  EXPECT_EQ(table.ride(2).Wagen, QStringLiteral("0 "));
  EXPECT_EQ(table.ride(3).Wagen, QStringLiteral(" 0"));
  EXPECT_EQ(table.ride(4).Wagen, QString());
  EXPECT_EQ(table.ride(5).Wagen, QStringLiteral("12345"));
}

TEST(ReadFeed, TextSizes) {
  Brello table;
  // Both texts are longer than their fields hold, 100 and 254 characters. They are cut without an
  // error and the ride is still added.
  const QString longName(150, u'n');
  const QString longRemark(300, u'r');
  ReadFeedText(Feed(Block(QStringLiteral("<Reiziger>%1</Reiziger><Opmerking>%2</Opmerking>")
                              .arg(longName, longRemark))),
               table, kNl, {});
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.ride(0).Reiziger, QString(100, u'n'));
  EXPECT_EQ(table.ride(0).Opmerking, QString(254, u'r'));
}

TEST(ReadFeed, ConversionErrorKeepsEarlierRidesAndStops) {
  Brello table;
  int calls = 0;
  const QString feed = Feed(Block(QStringLiteral("<Ritnummer>1</Ritnummer>")) +
                            // Ritnummer is converted first, so its error wins over the date's.
                            Block(QStringLiteral("<Datum>x</Datum><Ritnummer>1a</Ritnummer>")) +
                            Block(QStringLiteral("<Ritnummer>3</Ritnummer>")));
  // The second ride fails before it is posted, so neither a half-filled row nor the third ride
  // reaches the table, and the callback has run once.
  EXPECT_EQ(ErrorOf([&] { ReadFeedText(feed, table, kNl, [&] { ++calls; }); }),
            QStringLiteral("'1a' is not a valid integer value for field 'Ritnummer'"));
  EXPECT_TRUE(table.Active());
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.ride(0).Ritnummer, 1);
  EXPECT_EQ(calls, 1);
}

TEST(ReadFeed, ConversionOrderDecidesWhichErrorIsReported) {
  Brello table;
  // Order: Ritnummer, Reiziger, Wagen, Opmerking, Tijdstip, Verwacht, Datum.
  EXPECT_EQ(ErrorOf([&] {
              // Datum comes first in the text and is wrong too, yet the error of Verwacht is
              // reported, because the order of conversion counts and not the order in the feed.
              ReadFeedText(Feed(Block(QStringLiteral("<Datum>x</Datum><Verwacht>y</Verwacht>"))),
                           table, kNl, {});
            }),
            QStringLiteral("''y'' is not a valid date and time"));
  EXPECT_EQ(ErrorOf([&] {
              // With a good Verwacht the same bad Datum does come out, which shows that it was
              // hidden above and not ignored.
              ReadFeedText(Feed(Block(QStringLiteral("<Datum>x</Datum><Verwacht>1:00</Verwacht>"))),
                           table, kNl, {});
            }),
            QStringLiteral("''x'' is not a valid date"));
}

TEST(ReadFeed, SameTextTwiceGivesTheSameTable) {
  Brello table;
  const QString feed = Feed(Block(QStringLiteral("<Ritnummer>1</Ritnummer>")) +
                            Block(QStringLiteral("<Ritnummer>2</Ritnummer>")));
  ReadFeedText(feed, table, kNl, {});
  // A copy and not a reference, because the second read changes the table it is compared with.
  const std::vector<Ride> once = table.rides();
  ReadFeedText(feed, table, kNl, {});
  EXPECT_EQ(table.rides(), once);
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST(ReadFeed, OnlyTheFirstInfoBlockIsRead) {
  Brello table;
  ReadFeedText(Feed(Block(QStringLiteral("<Ritnummer>1</Ritnummer>"))) +
                   Feed(Block(QStringLiteral("<Ritnummer>2</Ritnummer>"))),
               table, kNl, {});
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.ride(0).Ritnummer, 1);
}

TEST(ReadFeed, NoInfoBlockLeavesTheTableOpenAndEmpty) {
  Brello table;
  // The ride is complete but stands outside an info block. That is no error, and the table is
  // opened all the same.
  ReadFeedText(Block(QStringLiteral("<Ritnummer>1</Ritnummer>")), table, kNl, {});
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST(ReadFeed, FileIsReadByPathAndEmptiesTheTableFirst) {
  TempProgramFolder folder;
  const QString path = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  // QFile::copy makes no folders, so KorvelTV/XML must already exist inside the temporary folder.
  QFile::copy(kData + QStringLiteral("two_rides.xml"), path);
  Brello table;
  ReadFeedIntoTable(path, table, kNl);
  // If a read added to what was there, this second one would leave four rides.
  ReadFeedIntoTable(path, table, kNl);
  ASSERT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.ride(0).Reiziger, QStringLiteral("Jansen"));
  EXPECT_EQ(table.ride(1).Reiziger, QStringLiteral("De Vries"));
}

TEST(ReadFeed, UnreadableFileRaisesAndLeavesTheTableOpenAndEmpty) {
  TempProgramFolder folder;
  const QString path = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  Brello table;
  // Filled first, so that the empty table at the end shows that a failed read clears the old rides
  // and does not leave them standing.
  ReadFeedIntoTable(kData + QStringLiteral("two_rides.xml"), table, kNl);
  ASSERT_EQ(table.RecordCount(), 2);
  // A folder in the file's place cannot be opened for reading, even by root.
  ASSERT_TRUE(QDir().mkdir(path));
  try {
    ReadFeedIntoTable(path, table, kNl);
    FAIL() << "no error";
  } catch (const FeedFileError& error) {
    // Only the start is compared, because the reason after it comes from the system and differs
    // between platforms.
    EXPECT_TRUE(error.message().startsWith(
        QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(path))))
        << error.message().toStdString();
  }
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(table.RecordCount(), 0);
}

// A feed beyond any dispatch office's list is not read at all, and fails like a file that cannot
// be read; one at the bound is read.
TEST(ReadFeed, FeedLargerThanTheBoundIsNotRead) {
  TempProgramFolder folder;
  const QString path = folder.path(QStringLiteral("KorvelTV/XML/TV_KORVEL.XML"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QFile source(kData + QStringLiteral("two_rides.xml"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray rides = source.readAll();
  ASSERT_EQ(file.write(rides), rides.size());
  ASSERT_TRUE(file.resize(kMaxFeedBytes));  // the rest sparse: NULs, where the text ends
  file.close();
  Brello table;
  ReadFeedIntoTable(path, table, kNl);
  EXPECT_EQ(table.RecordCount(), 2);

  // One byte more and the same content, so only the size can make this read fail.
  ASSERT_TRUE(file.resize(kMaxFeedBytes + 1));
  try {
    ReadFeedIntoTable(path, table, kNl);
    FAIL() << "no error";
  } catch (const FeedFileError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Cannot read file \"%1\". File too large")
                                   .arg(QDir::toNativeSeparators(path)));
  }
  // The two rides of the read before this one are gone: the table is emptied for a feed that is
  // too large as well.
  EXPECT_EQ(table.RecordCount(), 0);
}

}  // namespace
