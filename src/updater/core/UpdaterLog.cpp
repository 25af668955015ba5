#include "updater/core/UpdaterLog.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdio>

#include "platform/SafeFileIO.h"

UpdaterLog::UpdaterLog(QString path, qint64 maxBytes, bool echoToStandardError)
    : path_(std::move(path)), maxBytes_(maxBytes), echo_(echoToStandardError) {}

void UpdaterLog::Write(const QString& line) {
  QString text = line;
  text.replace(u'\n', u' ');
  const QByteArray stamped = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() +
                             ' ' + text.toUtf8() + '\n';
  if (echo_) std::fwrite(stamped.constData(), 1, static_cast<size_t>(stamped.size()), stderr);

  // A log that grew beyond all bounds by other hands is started afresh rather than read whole.
  QByteArray contents;
  ReadRegularFile(path_, &contents, nullptr, 4 * maxBytes_);
  contents += stamped;
  if (contents.size() > maxBytes_) {
    // Whole lines only: cut after the line end that the limit falls into.
    const qsizetype newline = contents.indexOf('\n', contents.size() - maxBytes_ - 1);
    contents.remove(0, newline + 1);
  }
  WriteFileAtomically(path_, contents, nullptr, 0644);
}
