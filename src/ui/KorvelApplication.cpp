#include "ui/KorvelApplication.h"

#include "ui/Artwork.h"
#include "ui/ErrorReport.h"

namespace {
bool endRequested = false;
}  // namespace

KorvelApplication::KorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setWindowIcon(ProgramIcon());
  // The desktop ties the windows to the menu entry korvel-tv.desktop and names them after it: on
  // Wayland by the desktop file name, on X11 by the windows' class, which Qt takes from the
  // application name and which the entry names (StartupWMClass). Otherwise GNOME shows the
  // program file's name.
  setApplicationName(QStringLiteral("KorvelTV"));
  setDesktopFileName(QStringLiteral("korvel-tv"));
  // The program lives in the tray with all its windows hidden: closing the monitor or an error
  // box while the main window is hidden must not end it. The main window ends the program
  // itself when it closes.
  setQuitOnLastWindowClosed(false);
}

QString KorvelApplication::Title() { return QStringLiteral("Korvel\u00AE TV"); }

bool KorvelApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); });
}

bool KorvelApplication::EndRequested() { return endRequested; }

bool KorvelApplication::event(QEvent* event) {
  const bool handled = QApplication::event(event);
  // A quit that a window refused to close for is no end.
  if (event->type() == QEvent::Quit && event->isAccepted()) endRequested = true;
  return handled;
}
