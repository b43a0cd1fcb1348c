#include "program_fixture.h"

#include <signal.h>
#include <unistd.h>

#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "support/wait_until.h"
#include "support/watch_data_folder.h"

namespace tarvex::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> DdeProgram::Environment() const {
  return {"QT_QPA_PLATFORM=offscreen", "TARVEX_COMMON_APPDATA=" + root_.folder() + "common",
          "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "XDG_CONFIG_HOME=" + root_.folder(),
          "QT_QPA_PLATFORMTHEME="};
}

fs::path DdeProgram::SocketPath() const {
  return root_ / "runtime" / ("tarvex-dde-" + std::to_string(getuid())) / "tarvex.sock";
}

void DdeProgram::StartProgram(const std::vector<std::string>& topics) {
  fs::create_directories(root_ / "runtime");
  fs::permissions(root_ / "runtime", fs::perms::owner_all);
  const std::string data = root_.folder() + "common/Halvorik Scale Mfg/Tarvex_2_30/";
  std::vector<CIndSettings> indicators(topics.size());
  for (size_t i = 0; i < topics.size(); ++i) {
    ptys_.push_back(std::make_unique<PtyPair>());
    indicators[i].Name.Format("Scale %d", static_cast<int>(i + 1));
    indicators[i].DDETopic = topics[i].c_str();
    indicators[i].Port = ptys_.back()->slave_path().c_str();
  }
  CDevProfile profile;
  ASSERT_TRUE(WriteDataFolder(data, profile, indicators));
  program_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{std::string(TARVEX_BINARY_DIR) + "/Tarvex"}, Environment());
  ASSERT_GT(program_->pid(), 0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(SocketPath()) || program_->Wait(0ms) >= 0; }, 20s))
      << "the program did not start serving DDE";
  ASSERT_TRUE(fs::exists(SocketPath())) << "the program ended: " << program_->Errors();
}

int DdeProgram::StopProgram() {
  if (!program_) return -1;
  program_->Signal(SIGTERM);
  int code = program_->Wait(10s);
  if (code < 0) ADD_FAILURE() << "the program did not end";
  program_.reset();
  return code;
}

std::unique_ptr<ChildProcess> DdeProgram::StartDde(const std::vector<std::string>& args) {
  std::vector<std::string> argv{std::string(TARVEX_BINARY_DIR) + "/tarvex-dde"};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(argv, Environment());
}

DdeRun DdeProgram::Dde(const std::vector<std::string>& args) {
  auto child = StartDde(args);
  DdeRun run;
  run.code = child->Wait(15s);
  run.out = child->RestOfOutput();
  run.err = child->Errors();
  return run;
}

void DdeProgram::Weigh(size_t i, const std::string& frame) {
  ASSERT_TRUE(ptys_.at(i)->Write(frame));
}

std::string Frame(const std::string& weight_field, char unit) {
  // Positions 1 to 7 the weight, 8 to 15 blanks, 16 the unit, between LF and CR.
  return "\n" + weight_field + std::string(8, ' ') + unit + "\r";
}

}  // namespace tarvex::test
