#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringList>

// What the feed reader passes over without a word, found for the people who write the dispatch
// export: a missing info block, no rides, an unclosed last ride, tags that are not one of the seven
// field names, entities that are shown as written, UTF-8 without a byte-order mark (read as
// Windows-1252) and dates that do not fit the regional settings. Also names the ride and the
// field whose value stops the reading, which the reader's own message does not.
struct FeedInspection {
  QStringList warnings;  // one line each, without a prefix
  int faultRide = 0;     // position (from 1) of the ride whose value does not convert, or 0
  QString faultField;    // that value's field
};

// Looks at the feed file's bytes as the reader does, by the given regional settings.
FeedInspection InspectFeed(QByteArrayView bytes, const QLocale& locale);

// How the regional settings want a date and time written, as a pattern ("dd-MM-yyyy HH:mm") and
// as an example.
QString ExpectedDateTimePattern(const QLocale& locale);
QString ExpectedDateTimeExample(const QLocale& locale);
