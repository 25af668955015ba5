#pragma once

#include <QString>

// The application's default error report: what an event handler raises and does not catch is
// shown in a box captioned with the application title, and the program goes on.

// Adds a full stop unless the text is empty or its last character already is a full stop or
// sorts before one (blanks, commas, brackets, exclamation marks and the like).
QString AddTerminatingFullStop(const QString& message);

// Shows the modal error box: application title, stop icon, one OK button. While a box for the
// same message is still open (a timer that fails on every tick keeps raising it from the box's
// own event loop) no second box opens.
void ShowException(const QString& message);

// Opens the error box once the event being handled is done, so that the handler that failed,
// and the timer that runs it, are not held up by the box: a timer goes on ticking while the box
// of its failure is open. No second box is asked for while one for the same message waits or
// is open.
void QueueException(const QString& message);

// Reports the exception being handled, through QueueException; call it only inside a catch
// block.
void ReportCurrentException();

// Runs deliver and reports whatever it raises. An event whose handler raised counts as not
// handled. A template because it wraps the delivery of every event.
template <typename Deliver>
bool DeliverReportingErrors(Deliver&& deliver) {
  try {
    return deliver();
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}
