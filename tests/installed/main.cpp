// The indicator setup dialog runs offscreen in these tests.
#include "support/qt_test_main.h"

int main(int argc, char** argv) {
  return tarvex::test::RunQtTests(argc, argv);
}
