// The real program and tarvex-dde runs against it: every DDE transaction in
// these tests crosses a process boundary.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/running_program.h"

namespace tarvex::test {

class DdeProgram : public testing::Test {
 protected:
  void StartProgram(const std::vector<std::string>& topics) {
    std::string error;
    ASSERT_TRUE(program_.Start(topics, &error)) << error;
  }
  int StopProgram() { return program_.Stop(); }
  DdeRun Dde(const std::vector<std::string>& args) { return program_.Dde(args); }
  std::unique_ptr<ChildProcess> StartDde(const std::vector<std::string>& args) {
    return program_.StartDde(args);
  }
  // Writes a weight frame to indicator i.
  void Weigh(size_t i, const std::string& frame) { ASSERT_TRUE(program_.pty(i).Write(frame)); }

  RunningProgram program_;
};

}  // namespace tarvex::test
