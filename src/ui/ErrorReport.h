#pragma once

#include <QString>

// The application's default error report: what an event handler raises and does not catch is
// shown in a box captioned with the application title, and the program goes on.
//
// Nobody may be at the wall display to answer boxes, so there is never more than one: a failure
// that comes while the box is open (or about to open) shows its message in that box, which then
// also says how many earlier messages came since it opened. A failure may name its source (the
// ride pass, say); once every failure the box reported has gone (ReportFailureGone), the box
// closes by itself.

// Adds a full stop unless the text is empty or its last character already is a full stop or
// sorts before one (blanks, commas, brackets, exclamation marks and the like).
QString AddTerminatingFullStop(const QString& message);

// Shows the modal error box: application title, stop icon, one OK button. While the box is open
// it shows the newest message instead of opening a second one.
void ShowException(const QString& message, const QString& source = {});

// Opens the error box once the event being handled is done, so that the handler that failed,
// and the timer that runs it, are not held up by the box: a timer goes on ticking while the box
// of its failure is open. While the box waits to open or is open, the message goes into it.
void QueueException(const QString& message, const QString& source = {});

// The failure of the given source has gone (a ride pass read the feed): it no longer counts for
// the box, and a box whose failures have all gone closes (or no longer opens).
void ReportFailureGone(const QString& source);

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
