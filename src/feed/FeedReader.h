#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <functional>

#include "feed/Brello.h"

// The text between the first "<tag>" and the first "</tag>" of the text (both searched from the
// start, case kept), or empty text when either is missing or the closing tag does not stand
// after the opening one.
QStringView ReadXMLTag(QStringView text, QStringView tag);

// Reads the feed file into the ride table: empties the table (leaving it open), then appends one
// record per ride block, converting values by the given locale. After each ride it calls
// afterEachRide (the program lets pending window events run there).
// Raises KorvelError when the file cannot be opened or read, or when a value cannot be converted;
// the rides read before the failure stay in the table.
// The message of an unreadable file is 'Cannot open file "<path>". <reason>' (or "Cannot read
// file"), raised as FeedFileError, a KorvelError.
// A feed larger than kMaxFeedBytes is not read: it fails as a file that cannot be read ("File
// too large"), long before it could hold the display for minutes or take the memory of the PC.
inline constexpr qint64 kMaxFeedBytes = qint64(64) << 20;

void ReadFeedIntoTable(const QString& path, Brello& table, const QLocale& locale,
                       const std::function<void()>& afterEachRide = {});

// The two halves of ReadFeedIntoTable: the feed file's bytes (raising FeedFileError as above),
// and the reading of such bytes into the table (emptied first).
QByteArray ReadFeedBytes(const QString& path);
void ReadFeedBytesIntoTable(QByteArrayView bytes, Brello& table, const QLocale& locale,
                            const std::function<void()>& afterEachRide = {});

// The same reading from a text already in memory (decoded, line ends as they come): empties the
// table (leaving it open), then reads as above. Raises KorvelError only for a value.
void ReadFeedText(QStringView text, Brello& table, const QLocale& locale,
                  const std::function<void()>& afterEachRide = {});

// The feed file's bytes as the text the tags are searched in: decoded by byte-order mark
// (Windows-1252 without one), cut at the first NUL, every line (the last one too) ended by CR LF.
QString FeedTextFromBytes(QByteArrayView bytes);
// The NUL and line-end rules alone, on text already decoded.
QString NormaliseFeedText(QStringView text);
