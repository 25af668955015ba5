#include "pages/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

#include "common/KorvelError.h"
#include "common/TextEncodings.h"
#include "pages/RtfParser.h"
#include "platform/SafeFileIO.h"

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
  // A page is shown, never edited: no undo steps to keep.
  document.setUndoRedoEnabled(false);
  // The whole page is one edit. Outside an edit block Qt walks the whole document again after
  // every change that adds a frame (each table, each cell of it), so that each table cost the
  // size of everything before it; within one, that walk and the layout come once, at its end.
  QTextCursor edit(&document);
  edit.beginEditBlock();
  const struct EndEdit {
    QTextCursor& edit;
    ~EndEdit() { edit.endEditBlock(); }
  } endEdit{edit};
  RtfParser parser(withoutLeadIn(data), document, deferred);
  parser.run();
}

void LoadPageFile(const QString& path, QTextDocument& document, RtfDeferredPictures* deferred) {
  // Only a regular file, opened without waiting: a FIFO page is a page that cannot be loaded.
  QByteArray bytes;
  QString error;
  bool opened = false;
  if (!ReadRegularFile(path, &bytes, &error, kMaxReadBytes, &opened))
    throw KorvelError((opened ? QStringLiteral("Kan bestand %1 niet lezen: %2")
                              : QStringLiteral("Kan bestand %1 niet openen: %2"))
                          .arg(path, error));
  if (LooksLikeRtf(bytes)) {
    ReadRtf(bytes, document, deferred);
    return;
  }
  document.clear();
  document.setPlainText(DecodeByByteOrderMark(bytes));
}
