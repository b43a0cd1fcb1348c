// The two copies of the program in the single-instance tests: this test program
// started again with TARVEX_TEST_ROLE set to "first" or "second".
#pragma once

namespace tarvex::test {

// Exit code of the role; -1 for an unknown role.
int RunInstanceRole(const char* role);

}  // namespace tarvex::test
