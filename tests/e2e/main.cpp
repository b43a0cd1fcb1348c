// The application object lives on main's stack, so Qt and the libraries under it
// are shut down in order when the tests end.
#include "support/qt_test_main.h"

int main(int argc, char** argv) {
  return tarvex::test::RunQtTests(argc, argv);
}
