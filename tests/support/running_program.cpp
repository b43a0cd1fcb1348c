#include "running_program.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "app/tessmark_app.h"
#include "settings/appconfig.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "support/unix_socket_answers.h"
#include "support/wait_until.h"
#include "support/watch_data_folder.h"

namespace tarvex::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool SetServerPort(const std::string& data, int port) {
  const CString saved = DataFolder;
  DataFolder = data.c_str();
  CAppConfig config;
  config.Load();
  config.TCPServerPort = static_cast<SHORT>(port);
  const bool saved_config = config.Save();
  DataFolder = saved;
  return saved_config;
}

}  // namespace

std::vector<std::string> RunningProgram::Environment() const {
  std::vector<std::string> env{
      "QT_QPA_PLATFORM=offscreen",
      "TARVEX_COMMON_APPDATA=" + root_.folder() + "common",
      "XDG_RUNTIME_DIR=" + (runtime_folder_ ? (root_ / "runtime").string() : std::string()),
      "XDG_STATE_HOME=" + (root_ / "state").string(),
      "XDG_CONFIG_HOME=" + root_.folder(),
      "QT_QPA_PLATFORMTHEME="};
  // An added variable replaces the one given here.
  for (const std::string& var : extra_env_) {
    const std::string name = var.substr(0, var.find('=') + 1);
    std::erase_if(env, [&](const std::string& given) { return given.rfind(name, 0) == 0; });
    env.push_back(var);
  }
  return env;
}

fs::path RunningProgram::SocketPath() const {
  const fs::path base = runtime_folder_ ? root_ / "runtime" : root_ / "state" / "tarvex";
  return base / ("tarvex-dde-" + std::to_string(getuid())) / "tarvex.sock";
}

std::string RunningProgram::DataFolder() const {
  return root_.folder() + "common/Halvorik Scale Mfg/Tarvex_2_30/";
}

bool RunningProgram::Start(const std::vector<std::string>& topics, std::string* error) {
  std::vector<CIndSettings> indicators(topics.size());
  for (size_t i = 0; i < topics.size(); ++i) {
    indicators[i].Name.Format("Scale %d", static_cast<int>(i + 1));
    indicators[i].DDETopic = topics[i].c_str();
  }
  CDevProfile profile;
  return Start(std::move(indicators), profile, error);
}

bool RunningProgram::Start(std::vector<CIndSettings> indicators, CDevProfile& profile,
                           std::string* error) {
  const std::string data = DataFolder();
  ptys_.clear();
  for (CIndSettings& indicator : indicators) {
    ptys_.push_back(std::make_unique<PtyPair>());
    indicator.Port = ptys_.back()->slave_path().c_str();
  }
  if (!WriteDataFolder(data, profile, indicators) ||
      (server_port_ != 0 && !SetServerPort(data, server_port_))) {
    *error = "cannot write the data folder " + data;
    return false;
  }
  return Launch(error);
}

bool RunningProgram::Launch(std::string* error) {
  fs::create_directories(root_ / "runtime");
  fs::permissions(root_ / "runtime", fs::perms::owner_all);
  // The log is written only while its file is there.
  if (keep_log_) std::ofstream(LogPath()).flush();
  program_ = std::make_unique<ChildProcess>(std::vector<std::string>{program_file_}, Environment(),
                                            open_files_);
  if (program_->pid() <= 0) {
    *error = "cannot start the program";
    return false;
  }
  // A program that ended at once leaves its socket file behind: only one that
  // answers is this program's.
  WaitUntil([&] { return UnixSocketAnswers(SocketPath()) || program_->Wait(0ms) >= 0; }, 20s);
  if (!UnixSocketAnswers(SocketPath())) {
    *error = "the program does not serve DDE: " + program_->Errors();
    return false;
  }
  return true;
}

int RunningProgram::Stop() {
  if (!program_) return -1;
  program_->Signal(SIGTERM);
  int code = program_->Wait(10s);
  last_errors_ = program_->Errors();
  program_.reset();
  return code;
}

std::unique_ptr<ChildProcess> RunningProgram::StartDde(const std::vector<std::string>& args,
                                                       const std::vector<std::string>& env) {
  std::vector<std::string> argv{dde_file_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> all_env = Environment();
  all_env.insert(all_env.end(), env.begin(), env.end());
  return std::make_unique<ChildProcess>(argv, all_env);
}

DdeRun RunningProgram::Dde(const std::vector<std::string>& args) {
  auto child = StartDde(args);
  DdeRun run;
  run.code = child->Wait(15s);
  run.out = child->RestOfOutput();
  run.err = child->Errors();
  return run;
}

std::string ProgramPath(const std::string& name) {
  return std::string(TARVEX_BINARY_DIR) + "/" + name;
}

std::string Frame(const std::string& weight_field, char unit) {
  // Positions 1 to 7 the weight, 8 to 15 blanks, 16 the unit, between LF and CR.
  return "\n" + weight_field + std::string(8, ' ') + unit + "\r";
}

}  // namespace tarvex::test
