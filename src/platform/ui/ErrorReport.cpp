#include "platform/ui/ErrorReport.h"

#include <QStringList>
#include <exception>

#include "platform/KorvelError.h"
#include "platform/ui/KorvelApplication.h"
#include "platform/ui/MessageDialog.h"

QString AddTerminatingFullStop(const QString& message) {
  if (message.isEmpty() || message.back() <= QLatin1Char('.')) return message;
  return message + QLatin1Char('.');
}

void ShowException(const QString& message) {
  // Messages whose box is open right now, innermost last.
  static QStringList open;
  if (open.contains(message)) return;

  open.append(message);
  struct Closed {
    const QString& message;
    ~Closed() { open.removeOne(message); }
  } closed{message};
  MessageDlg(AddTerminatingFullStop(message), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, nullptr,
             KorvelApplication::Title());
}

void ReportCurrentException() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  QString message;
  try {
    std::rethrow_exception(current);
  } catch (const KorvelError& error) {
    message = error.message();
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Onbekende fout");
  }
  ShowException(message);
}
