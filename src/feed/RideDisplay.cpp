#include "feed/RideDisplay.h"

#include <array>

#include "feed/FeedConversions.h"

namespace {

const std::array<QString, kBrelloFieldCount> kFieldNames = {
    QStringLiteral("Ritnummer"), QStringLiteral("Reiziger"), QStringLiteral("Wagen"),
    QStringLiteral("Datum"),     QStringLiteral("Tijdstip"), QStringLiteral("Verwacht"),
    QStringLiteral("Opmerking")};

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); }

QString HourMinute(const std::optional<QDateTime>& value, const QLocale& locale) {
  if (!value) return {};
  const QTime time = value->time();
  return TwoDigits(time.hour()) + TimeSeparator(locale) + TwoDigits(time.minute());
}

}  // namespace

QString DisplayText(const Ride& ride, BrelloField field, const QLocale& locale) {
  switch (field) {
    case BrelloField::Ritnummer:
      return ride.Ritnummer ? QString::number(*ride.Ritnummer) : QString();
    case BrelloField::Reiziger:
      return ride.Reiziger;
    case BrelloField::Wagen:
      return ride.Wagen;
    case BrelloField::Datum:
      // Always a plain dash, whatever the regional date separator.
      return ride.Datum ? TwoDigits(ride.Datum->day()) + u'-' + TwoDigits(ride.Datum->month())
                        : QString();
    case BrelloField::Tijdstip:
      return HourMinute(ride.Tijdstip, locale);
    case BrelloField::Verwacht:
      return HourMinute(ride.Verwacht, locale);
    case BrelloField::Opmerking:
      return ride.Opmerking;
  }
  return {};
}

QDateTime DateTimeOrZero(const std::optional<QDateTime>& value) {
  return value ? *value : QDateTime(ZeroDate(), QTime(0, 0), Qt::UTC);
}

bool IsOnTime(const Ride& ride) {
  // Compared as wall-clock date and time, so that values made in another time zone setting (local
  // time in a test, say) still compare by what they show.
  const QDateTime planned = DateTimeOrZero(ride.Tijdstip);
  const QDateTime expected = DateTimeOrZero(ride.Verwacht);
  if (planned.date() != expected.date()) return planned.date() > expected.date();
  return planned.time() >= expected.time();
}

QString FieldName(BrelloField field) { return kFieldNames.at(static_cast<size_t>(field)); }

std::optional<BrelloField> FieldByName(const QString& name) {
  // Field names are looked up without regard to case, as a layout file edited by hand may spell
  // them otherwise.
  for (int i = 0; i < kBrelloFieldCount; ++i)
    if (kFieldNames[static_cast<size_t>(i)].compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<BrelloField>(i);
  return std::nullopt;
}
