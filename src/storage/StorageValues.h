#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// The text forms of simple values in a settings file, and how a text that a person may have
// edited reads back. Reading never fails: every text gives some value.

// "TRUE" or "FALSE".
QString BooleanToText(bool value);
// "TRUE", "YES", "Y" are on and "FALSE", "NO", "N" off, case ignored; otherwise a number is on
// when it is not 0; any other text is off.
bool TextToBoolean(QStringView text);

QString IntegerToText(int value);
// A decimal whole number with an optional sign; any other text, or a number beyond the range of
// int, reads as -1.
int TextToInteger(QStringView text);
// What a track bar does with a position it is given.
int ClampToRange(int value, int minimum, int maximum);

// An enumeration is written by its member's name. It reads by name (case ignored) or by the
// member's number counted from 0; a text that is neither, or a number outside the type, gives
// nothing and the property stays as it was.
QString EnumToText(std::span<const char* const> names, int value);
std::optional<int> TextToEnum(std::span<const char* const> names, QStringView text);
