#include "platform/rtf/RtfReader.h"

#include <QFile>
#include <QTextDocument>

#include "platform/KorvelError.h"
#include "platform/TextEncodings.h"
#include "platform/rtf/RtfParser.h"

namespace {
// The bytes from the opening brace on: a UTF-8 byte-order mark and white space before it are
// left over from editors and transfers, not part of the document.
QByteArrayView withoutLeadIn(QByteArrayView data) {
  if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
  qsizetype at = 0;
  while (at < data.size() && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' ||
                              data[at] == '\n' || data[at] == '\f' || data[at] == '\v'))
    ++at;
  return data.sliced(at);
}
}  // namespace

bool LooksLikeRtf(QByteArrayView data) { return withoutLeadIn(data).startsWith("{\\rtf"); }

void ReadRtf(QByteArrayView data, QTextDocument& document, RtfDeferredPictures* deferred) {
  document.clear();
  RtfParser parser(withoutLeadIn(data), document, deferred);
  parser.run();
}

void LoadPageFile(const QString& path, QTextDocument& document, RtfDeferredPictures* deferred) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw KorvelError(
        QStringLiteral("Kan bestand %1 niet openen: %2").arg(path, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw KorvelError(
        QStringLiteral("Kan bestand %1 niet lezen: %2").arg(path, file.errorString()));
  if (LooksLikeRtf(bytes)) {
    ReadRtf(bytes, document, deferred);
    return;
  }
  document.clear();
  document.setPlainText(DecodeByByteOrderMark(bytes));
}
