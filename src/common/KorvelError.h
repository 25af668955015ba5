#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the program. Errors are raised, not returned; whatever escapes an event
// handler ends up in the application's error report, which shows message() as it stands.
//
// An error may name the recurring failure it belongs to (source(), such as the ride pass): the
// report then knows which later success makes it out of date.
class KorvelError : public std::exception {
 public:
  explicit KorvelError(QString message, QString source = {})
      : message_(std::move(message)), source_(std::move(source)), utf8_(message_.toUtf8()) {}
  const QString& message() const noexcept { return message_; }
  const QString& source() const noexcept { return source_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QString source_;
  QByteArray utf8_;
};
