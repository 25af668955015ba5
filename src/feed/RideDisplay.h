#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

#include "feed/Brello.h"

// The text the ride grid shows for a field: Ritnummer in plain decimal, Datum as "dd-mm",
// Tijdstip and Verwacht as hour and minute with the locale's time separator, texts as stored;
// empty text for a field without a value.
QString DisplayText(const Ride& ride, BrelloField field, const QLocale& locale);

// A date-time field's value, the zero date-time when it has none.
QDateTime DateTimeOrZero(const std::optional<QDateTime>& value);

// Whether the expected-time cell shows on time (lime): the planned time is later than or equal to
// the expected time, comparing full date-time values. Otherwise it shows late (red).
bool IsOnTime(const Ride& ride);

// The field's name as the table and the layout file spell it.
QString FieldName(BrelloField field);
std::optional<BrelloField> FieldByName(const QString& name);
