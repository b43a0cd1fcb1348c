// A pseudo-terminal pair standing in for a serial indicator: the program opens
// the slave by its path as its port, the test plays the indicator on the master.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarvex::test {

class PtyPair {
 public:
  // Both sides raw (no echo, no line editing). Throws std::runtime_error on failure.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  // The pair keeps its own slave descriptor open, so the master never reads EIO
  // while the program has the port closed.
  int slave() const { return slave_; }
  const std::string& slave_path() const { return slave_path_; }

  // Writes all bytes to the master (the indicator sending); false on error.
  bool Write(std::string_view bytes);
  // Reads from the master (what the program sent) until `count` bytes came or
  // the time-out passed; returns what came.
  std::string Read(size_t count, std::chrono::milliseconds timeout);
  // Closes the master: every opener of the slave sees a hang-up, as when a
  // USB adapter is pulled.
  void HangUp();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace tarvex::test
