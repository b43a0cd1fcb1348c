// The real program started by a test or benchmark, on a private runtime and
// data folder, with a serial indicator per topic played on its own
// pseudo-terminal; and tarvex-dde runs against it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace tarvex::test {

// A program of the build folder, by name.
std::string ProgramPath(const std::string& name);

struct DdeRun {
  int code = -1;
  std::string out;
  std::string err;
};

class RunningProgram {
 public:
  RunningProgram() = default;
  ~RunningProgram() { Stop(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Starts the program (index i on pty i, topic topics[i]) and waits until its
  // DDE service listens; FALSE with the reason in *error.
  bool Start(const std::vector<std::string>& topics, std::string* error);
  // Starts it with `indicators` (index i on pty i: their ports are set here)
  // and `profile` as the device profile. A later start runs on the same
  // folders with new ptys.
  bool Start(std::vector<CIndSettings> indicators, CDevProfile& profile, std::string* error);
  // Starts the program on the data folder as it stands (none at all unless
  // written before) and waits until its DDE service listens.
  bool Launch(std::string* error);
  // Ends it as the session's end would (SIGTERM): its exit code, -1 when it
  // did not end (it is then killed) or never ran.
  int Stop();
  // What the program stopped last wrote to standard error.
  const std::string& LastErrors() const { return last_errors_; }

  DdeRun Dde(const std::vector<std::string>& args);
  // `env` ("NAME=value") adds to the program's environment for this client.
  std::unique_ptr<ChildProcess> StartDde(const std::vector<std::string>& args,
                                         const std::vector<std::string>& env = {});
  // Variables ("NAME=value") the program and its clients get besides their own,
  // in place of those Start gives; set before Start.
  void AddEnvironment(const std::string& var) { extra_env_.push_back(var); }
  // The program serves network clients on `port` of all addresses; set before Start.
  void ServeNetworkClients(int port) { server_port_ = port; }
  // The program writes its log "log.txt" (in LogPath); set before Start.
  void KeepLog() { keep_log_ = true; }
  std::string LogPath() const { return DataFolder() + "log.txt"; }
  // The program and its clients run without XDG_RUNTIME_DIR, their sockets
  // then in the state folder XDG_STATE_HOME; set before Start.
  void WithoutRuntimeFolder() { runtime_folder_ = false; }
  // Starts the program under a hard limit of `count` open descriptors (0: as
  // this process); set before Start.
  void LimitOpenFiles(unsigned count) { open_files_ = count; }
  // Runs the installed commands of `bin` ("tarvex", "tarvex-dde") in place of
  // the build folder's; set before Start.
  void RunInstalled(const std::string& bin) {
    program_file_ = bin + "/tarvex";
    dde_file_ = bin + "/tarvex-dde";
  }

  ChildProcess* process() { return program_.get(); }
  PtyPair& pty(size_t i) { return *ptys_.at(i); }
  std::filesystem::path SocketPath() const;
  // The data folder the program finds, ending in "/".
  std::string DataFolder() const;
  std::vector<std::string> Environment() const;

 private:
  TempDir root_;
  std::vector<std::unique_ptr<PtyPair>> ptys_;
  std::unique_ptr<ChildProcess> program_;
  std::vector<std::string> extra_env_;
  int server_port_ = 0;
  unsigned open_files_ = 0;
  bool runtime_folder_ = true;
  bool keep_log_ = false;
  std::string program_file_ = ProgramPath("Tarvex");
  std::string dde_file_ = ProgramPath("tarvex-dde");
  std::string last_errors_;
};

// A weight frame of the built-in layout with the weight field as given (7 characters).
std::string Frame(const std::string& weight_field, char unit = 'k');

}  // namespace tarvex::test
