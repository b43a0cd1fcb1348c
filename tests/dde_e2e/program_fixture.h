// The real program on a private runtime and data folder, its serial indicators
// played on pseudo-terminals, and tarvex-dde runs against it: every DDE
// transaction here crosses a process boundary.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace tarvex::test {

struct DdeRun {
  int code = -1;
  std::string out;
  std::string err;
};

class DdeProgram : public testing::Test {
 protected:
  void TearDown() override { StopProgram(); }

  // Starts the program with one serial indicator per topic (index i on pty i)
  // and waits until its DDE service listens.
  void StartProgram(const std::vector<std::string>& topics);
  // Ends the program as the session's end would (SIGTERM); its exit code.
  int StopProgram();

  // Runs tarvex-dde with the arguments to its end.
  DdeRun Dde(const std::vector<std::string>& args);
  // Starts tarvex-dde with the arguments and leaves it running.
  std::unique_ptr<ChildProcess> StartDde(const std::vector<std::string>& args);
  // Writes a weight frame to indicator i.
  void Weigh(size_t i, const std::string& frame);

  std::filesystem::path SocketPath() const;
  std::vector<std::string> Environment() const;

  TempDir root_;
  std::vector<std::unique_ptr<PtyPair>> ptys_;
  std::unique_ptr<ChildProcess> program_;
};

// A weight frame of the built-in layout with the weight field as given (7 characters).
std::string Frame(const std::string& weight_field, char unit = 'k');

}  // namespace tarvex::test
