#include "update/core/DownloadProgress.h"

namespace {
constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
}

QString TimeOfDayText(qint64 seconds) {
  const qint64 ofDay = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  return QStringLiteral("%1:%2:%3")
      .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
      .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
}

DownloadTickTexts DownloadTick(qint64 received, qint64 maximum, qint64 elapsedMs,
                               const FileSizeFormatter& formatFileSize) {
  DownloadTickTexts texts;
  // The whole seconds between the two times of day, however they lie.
  const qint64 s = (elapsedMs < 0 ? -elapsedMs : elapsedMs) / 1000;
  texts.speed = formatFileSize(s > 0 ? received / s : 0) + QStringLiteral("/sec");
  // The elapsed time is the difference of two times of day, shown as one; a part second is cut.
  const qint64 elapsedSeconds = elapsedMs >= 0 ? elapsedMs / 1000 : -((-elapsedMs + 999) / 1000);
  texts.elapsed = TimeOfDayText(elapsedSeconds);
  if (received > 0) texts.remaining = TimeOfDayText((maximum - received) * s / received);
  return texts;
}

QString TransferText(qint64 received, qint64 maximum, const FileSizeFormatter& formatFileSize) {
  return formatFileSize(received) + QStringLiteral(" of ") + formatFileSize(maximum) +
         QStringLiteral(" (") + QString::number(maximum > 0 ? received * 100 / maximum : 0) +
         QStringLiteral("%)");
}
