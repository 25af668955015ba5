/*
 * Reports errors as modal boxes, no more than one at a time for the same message text.
 * ReportCurrentException draws the text from the exception in flight, QueueException posts it to
 * the application's event loop, and ShowException opens the box from there. A message moves from
 * the waiting list to the open list and leaves that when its box closes.
 */
#include "platform/ui/ErrorReport.h"

#include <QCoreApplication>
#include <QStringList>
#include <exception>

#include "platform/KorvelError.h"
#include "platform/ui/KorvelApplication.h"
#include "platform/ui/MessageDialog.h"

QString AddTerminatingFullStop(const QString& message) {
  // Characters compare by code: "Failed (3)" stays as it is, since ")" sorts before the full stop,
  // while "Disk full" becomes "Disk full."
  if (message.isEmpty() || message.back() <= QLatin1Char('.')) return message;
  return message + QLatin1Char('.');
}

namespace {
// Messages whose box is open right now, innermost last.
QStringList& openBoxes() {
  static QStringList open;
  return open;
}
// Messages whose box has been asked for but not yet opened.
QStringList& waitingBoxes() {
  static QStringList waiting;
  return waiting;
}
}  // namespace

void ShowException(const QString& message) {
  QStringList& open = openBoxes();
  if (open.contains(message)) return;

  open.append(message);
  // Takes the message off the list even when the dialog throws; left there, it would bar its own
  // box for the rest of the run.
  struct Closed {
    const QString& message;
    ~Closed() { openBoxes().removeOne(message); }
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
  QueueException(message);
}

void QueueException(const QString& message) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no event loop to post to, so the box opens within this
  // call.
  if (!app) {
    ShowException(message);
    return;
  }
  if (waitingBoxes().contains(message) || openBoxes().contains(message)) return;
  waitingBoxes().append(message);
  QMetaObject::invokeMethod(
      app,
      [message] {
        waitingBoxes().removeOne(message);
        ShowException(message);
      },
      Qt::QueuedConnection);
}
