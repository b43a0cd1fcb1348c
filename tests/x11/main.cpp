// The hot-key and typing tests run on their own Xvfb display, with Qt on X11.
#include "support/xvfb_test_main.h"

int main(int argc, char** argv) {
  return tarvex::test::RunQtTestsOnXvfb(argc, argv);
}
