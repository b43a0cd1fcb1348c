// Runs a program to its end and hands back what it printed.
#pragma once

#include <string>
#include <vector>

namespace tarvex::test {

struct CommandResult {
  int exit_code = -1;  // -1 when it could not start or was killed by a signal
  std::string output;  // standard output and standard error together
};

// Runs `argv` (argv[0] found on PATH) with `input` on its standard input.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace tarvex::test
