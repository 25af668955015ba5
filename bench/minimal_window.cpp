// The yardstick for the program's start-up: the smallest Qt Widgets program that shows a window,
// built with the program's flags. bench/startup.sh starts the two in turn and compares.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Minimal Qt window"));
  window.resize(400, 300);
  window.show();
  return app.exec();
}
