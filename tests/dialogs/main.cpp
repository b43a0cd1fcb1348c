// The dialogs run offscreen; with TARVEX_DIALOGS_ON_XVFB set they run on an Xvfb
// display of their own instead, where their pictures are taken.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/qt_test_main.h"
#include "support/xvfb.h"

// Qt on X11 asks the session bus for its desktop services; libdbus keeps a
// buffer from that for the life of the process, which is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  std::unique_ptr<tarvex::test::Xvfb> server;
  if (!listing && std::getenv("TARVEX_DIALOGS_ON_XVFB")) {
    server = std::make_unique<tarvex::test::Xvfb>();
    if (!server->ok()) {
      std::fprintf(stderr, "Xvfb did not start (scripts/setup installs xvfb)\n");
      return 1;
    }
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  return tarvex::test::RunQtTests(argc, argv);
}
