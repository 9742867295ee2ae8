// Main of every test program: one QApplication on the offscreen platform (unless the
// environment names another), then GoogleTest.
#include <gtest/gtest.h>
#include <QApplication>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // QApplication takes the process locale from the environment; the tests that care
  // set their own, the others run in the C locale as the readers must not depend on it.
  std::setlocale(LC_ALL, "C");
  return RUN_ALL_TESTS();
}
