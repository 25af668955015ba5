#pragma once

#include <QByteArrayView>
#include <QString>

#include "pages/RtfPicture.h"

class QTextDocument;

// True when the bytes start (after optional whitespace/BOM) with "{\rtf".
bool LooksLikeRtf(QByteArrayView data);
// Replaces the document's content with the RTF's. Never throws on malformed input; shows what it
// read. With `deferred`, PNG and JPEG pictures are left there for the caller to decode.
void ReadRtf(QByteArrayView data, QTextDocument& document, RtfDeferredPictures* deferred = nullptr);
// Loads a page file into the document: RTF when LooksLikeRtf, otherwise the bytes as plain text
// (decoded with DecodeByByteOrderMark). Raises KorvelError when the file cannot be opened or read.
void LoadPageFile(const QString& path, QTextDocument& document,
                  RtfDeferredPictures* deferred = nullptr);
