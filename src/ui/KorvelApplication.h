#pragma once

#include <QApplication>
#include <QString>

// The program's application object. Whatever an event handler raises and does not catch itself
// ends here, in notify(), and is shown in the error box captioned with Title(); the program then
// goes on.
class KorvelApplication : public QApplication {
  Q_OBJECT

 public:
  KorvelApplication(int& argc, char** argv);

  // Kept apart from applicationDisplayName on purpose: on X11 Qt appends the display name to every
  // window caption, and the main window's caption must read exactly as the program sets it.
  static QString Title();

  bool notify(QObject* receiver, QEvent* event) override;

  // The program has been told to end (quit() ran), while work that lets events run between its
  // steps may still be going on: such work stops at its next step.
  static bool EndRequested();

 protected:
  bool event(QEvent* event) override;
};
