// A plug-in for tests: every call it sees, and its own loading and unloading,
// become lines of the file named by $TARVEX_TEST_PLUGIN_LOG, so a test can
// tell which instance was called with what, and when the library left the process.
// Init answers the number in $TARVEX_TEST_PLUGIN_INIT and WritePrt the one in
// $TARVEX_TEST_PLUGIN_PRT (0 when unset); with $TARVEX_TEST_PLUGIN_THROW set,
// WritePrt raises the invalid-argument exception instead (after its box). With
// $TARVEX_TEST_PLUGIN_BOX set, WritePrt shows that text in a message box before
// it answers, as a plug-in does that reports a failure: the box's loop runs
// inside the call, and its return is noted ("box closed"); with
// $TARVEX_TEST_PLUGIN_NOTE set, it says that text in the indicator's window
// first, through the program, whose handler may run a loop of its own. With
// $TARVEX_TEST_PLUGIN_INIT_BOX set, Init shows that text in a box likewise.
// With $TARVEX_TEST_PLUGIN_TIME set, each write's line, and the line of its
// box's close, ends in " at <time>": the time the program gives the plug-in as
// the time the write was taken, at the call's start and after its box.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/invalid_arg.h"
#include "platform/core/messagebox.h"
#include "platform/module/plugin_note.h"
#include "plugin_common/instance_record.h"

namespace {

void Record(const std::string& line) {
  const char* path = std::getenv("TARVEX_TEST_PLUGIN_LOG");
  if (path == nullptr || *path == '\0') return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

// " at <time>" when the calls' times are asked for.
std::string TimeNote() {
  if (std::getenv("TARVEX_TEST_PLUGIN_TIME") == nullptr) return "";
  return " at " + std::to_string(TakenTime());
}

std::string Values(const double* values, int count) {
  std::string out;
  for (int i = 0; values != nullptr && i < count; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %g", values[i]);
    out += buf;
  }
  return out;
}

struct ModuleLife {
  ModuleLife() { Record("load"); }
  ~ModuleLife() { Record("unload"); }
  ModuleLife(const ModuleLife&) = delete;
  ModuleLife& operator=(const ModuleLife&) = delete;
} module_life;

class CInstanceData : public CInstanceRecord {
 public:
  int Connect(const char* target) override {
    Record("Init " + std::to_string(Instance) + " [" + (target ? target : "(null)") + "] visible " +
           std::to_string(Visible) + " rows " + std::to_string(StableRow) + " " +
           std::to_string(TimedRow) + " " + std::to_string(PrintRow));
    // A target "window" stands for an application window the instance shows.
    if (target != nullptr && std::string(target) == "window") MainWnd = this;
    if (const char* box = std::getenv("TARVEX_TEST_PLUGIN_INIT_BOX")) {
      ShowMessageBox(box, "Tarvex test plug-in", MB_OK | MB_ICONEXCLAMATION);
      Record("box closed");
    }
    const char* result = std::getenv("TARVEX_TEST_PLUGIN_INIT");
    return result ? std::atoi(result) : 0;
  }
  void Release() override { Record("DeInit " + std::to_string(Instance)); }
  void MaximizeMainWindow() override { Record("Maximize " + std::to_string(Instance)); }
  int WriteStable(const double* values, int count) override {
    Record("WriteDbl " + std::to_string(Instance) + Values(values, count) + TimeNote());
    return 0;
  }
  int WriteTimed(const double* values, int count) override {
    Record("WriteTimeDbl " + std::to_string(Instance) + Values(values, count) + TimeNote());
    return 0;
  }
  int WritePrint(const char** fields, int count) override {
    std::string line = "WritePrt " + std::to_string(Instance) + " " + std::to_string(count);
    for (int i = 0; fields != nullptr && i < count; ++i)
      line += std::string(" [") + (fields[i] ? fields[i] : "") + "]";
    Record(line + TimeNote());
    if (const char* note = std::getenv("TARVEX_TEST_PLUGIN_NOTE")) {
      SayInIndicatorWindow(Instance, note);
    }
    if (const char* box = std::getenv("TARVEX_TEST_PLUGIN_BOX")) {
      ShowMessageBox(box, "Tarvex test plug-in", MB_OK | MB_ICONEXCLAMATION);
      Record("box closed" + TimeNote());
    }
    if (std::getenv("TARVEX_TEST_PLUGIN_THROW") != nullptr) AfxThrowInvalidArgException();
    const char* result = std::getenv("TARVEX_TEST_PLUGIN_PRT");
    return result ? std::atoi(result) : 0;
  }
};

}  // namespace

CInstanceRecord* NewInstanceData() {
  return new CInstanceData;
}
