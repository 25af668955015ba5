#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

// True when the bytes start (after optional whitespace/BOM) with "{\rtf".
bool LooksLikeRtf(QByteArrayView data);
// Replaces the document's content with the RTF's. Never throws on malformed input; shows what it
// read.
void ReadRtf(QByteArrayView data, QTextDocument& document);
// Loads a page file into the document: RTF when LooksLikeRtf, otherwise the bytes as plain text
// (decoded with DecodeByByteOrderMark). Raises KorvelError when the file cannot be opened or read.
void LoadPageFile(const QString& path, QTextDocument& document);
