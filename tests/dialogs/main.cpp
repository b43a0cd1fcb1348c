// The dialogs run offscreen; with TARVEX_DIALOGS_ON_XVFB set they run on an Xvfb
// display of their own instead, where their pictures are taken.
#include "support/xvfb_test_main.h"

int main(int argc, char** argv) {
  return tarvex::test::RunQtTestsOnXvfb(argc, argv, "TARVEX_DIALOGS_ON_XVFB");
}
