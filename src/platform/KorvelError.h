#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the program. Errors are raised, not returned; whatever escapes an event
// handler ends up in the application's error report, which shows message() as it stands.
class KorvelError : public std::exception {
 public:
  explicit KorvelError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};
