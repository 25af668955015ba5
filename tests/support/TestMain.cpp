#include <gtest/gtest.h>
#include <QApplication>

// Every test program runs inside one application object, as the program does; widget tests use
// the platform that ctest sets (offscreen on Linux, windows under Wine).
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
