#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The figures of the download dialog's once-a-second tick, worked out without widgets. All
// arithmetic is in signed 64-bit integers with truncating division.
struct DownloadTickTexts {
  QString speed;      // "<size>/sec"
  QString elapsed;    // "hh:nn:ss"
  QString remaining;  // "hh:nn:ss"; empty when nothing has been received yet
};

using FileSizeFormatter = std::function<QString(qint64)>;

// seconds written as a time of day, "hh:nn:ss" with ":" whatever the regional settings: a span of
// 24 hours or more shows only what exceeds the whole days, and a negative span (the clock passed
// midnight) counts back from the end of the day.
QString TimeOfDayText(qint64 seconds);

// received: body bytes so far; maximum: the announced size; elapsedMs: the time of day now less
// the time of day at the start, in milliseconds (negative after midnight).
DownloadTickTexts DownloadTick(qint64 received, qint64 maximum, qint64 elapsedMs,
                               const FileSizeFormatter& formatFileSize);

// "<received> of <maximum> (<percent>%)"; the percentage may pass 100 when the server sends more
// than it announced.
QString TransferText(qint64 received, qint64 maximum, const FileSizeFormatter& formatFileSize);
