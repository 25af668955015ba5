#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// "ANSI" in this program is Windows-1252, the Dutch Windows code page, on every platform.
QString DecodeWindows1252(QByteArrayView bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray EncodeWindows1252(QStringView text);
// The Unicode character of one Windows-1252 byte. The five unassigned bytes map to the C1
// control of the same number, as Windows does.
char16_t Windows1252ToUnicode(unsigned char byte);

// Decodes a file's bytes by its byte-order mark: FF FE is UTF-16 LE, FE FF UTF-16 BE,
// EF BB BF UTF-8; without one, Windows-1252. The mark is not part of the text.
QString DecodeByByteOrderMark(QByteArrayView bytes);
