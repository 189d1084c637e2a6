// The controls' tests need a QApplication; without a display they run on
// Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Monitor NFC-e");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
