/*
 * Starts the Qt test run with a callback that runs the instance role named in TARVEX_TEST_ROLE.
 */
#include <cstdlib>
#include <string>

#include "instance_roles.h"
#include "support/qt_test_main.h"

int main(int argc, char** argv) {
  return tarvex::test::RunQtTests(argc, argv, [](int, char**) {
    const char* role = std::getenv("TARVEX_TEST_ROLE");
    // With the variable unset the callback returns -1 and runs no role.
    return role ? tarvex::test::RunInstanceRole(role) : -1;
  });
}
