// The drawn ticket's calls, step by step, on a device that records them and
// fails where a case says: each failing step is reported once with its reason,
// and nothing after it is drawn or sent. (The page as a print server receives
// it is tests/print_qt.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/system_error.h"
#include "platform/print/printer_dc.h"
#include "support/document_harness.h"

namespace {

using tarvex::test::DocumentHarness;

// What a device was asked, in order, and where it is to fail.
struct Script {
  std::string fail_at;  // "Create", "StartDoc", "StartPage", "EndPage", "EndDoc" or empty
  DWORD code = 0;       // the code the failing step leaves
  std::vector<std::string> calls;
  std::string printer;
};

class ScriptedDevice : public PrintDevice {
 public:
  explicit ScriptedDevice(Script& script) : script_(script) {}
  bool SelectPointFont(int point_tenths, const char* face) override {
    script_.calls.push_back("Font " + std::to_string(point_tenths) + " " + (face ? face : "-"));
    return true;
  }
  bool StartDoc(const char* doc_name) override { return Step("StartDoc " + std::string(doc_name)); }
  bool StartPage() override { return Step("StartPage"); }
  bool EndPage() override { return Step("EndPage"); }
  bool EndDoc() override { return Step("EndDoc"); }
  int DrawText(const char* text, int count, RECT* rect, UINT format) override {
    script_.calls.push_back("Draw " + std::to_string(format) + " " + std::to_string(rect->left) +
                            "," + std::to_string(rect->top) + "," + std::to_string(rect->right) +
                            "," + std::to_string(rect->bottom) + " " + std::string(text, count));
    if (format & DT_CALCRECT) {
      rect->right = 220;
      rect->bottom = 40;
    }
    return 40;
  }

 private:
  bool Step(const std::string& call) {
    script_.calls.push_back(call);
    if (call.rfind(script_.fail_at, 0) != 0 || script_.fail_at.empty()) return true;
    SetLastError(script_.code);
    return false;
  }
  Script& script_;
};

class ScriptedFactory : public PrintDeviceFactory {
 public:
  explicit ScriptedFactory(Script& script) : script_(script) {
    previous_ = SetPrintDeviceFactory(this);
  }
  ~ScriptedFactory() override { SetPrintDeviceFactory(previous_); }
  std::unique_ptr<PrintDevice> Create(const char* printer) override {
    script_.printer = printer;
    if (script_.fail_at == "Create") {
      SetLastError(script_.code);
      return nullptr;
    }
    return std::make_unique<ScriptedDevice>(script_);
  }

 private:
  Script& script_;
  PrintDeviceFactory* previous_;
};

struct StepCase {
  const char* name;
  const char* fail_at;
  std::vector<std::string> calls;  // past the font's selection
};

class PageSteps : public testing::TestWithParam<StepCase> {};

const std::string kText = "GROSS:  12.5 kg\r\nNET:  3.0 kg\r\n";

TEST_P(PageSteps, FailingStepIsReportedOnceAndEndsThePage) {
  Script script;
  script.fail_at = GetParam().fail_at;
  script.code = ERROR_ACCESS_DENIED;
  ScriptedFactory factory(script);
  DocumentHarness h;
  h.doc.Settings.LinePrinter = 0;
  h.doc.Settings.ColumnNames = 1;
  h.doc.Settings.Printer = "desk";
  h.doc.ProfileBlock.Items[0].Name = "GROSS";
  h.doc.ProfileBlock.Items[3].Name = "NET";
  const char* values[DevProfileBlock::kItemCount] = {"12.5 kg", nullptr, nullptr, "3.0 kg"};
  h.doc.PrintTicket(values);

  EXPECT_EQ(script.printer, "desk");
  std::vector<std::string> calls = GetParam().calls;
  if (script.fail_at != std::string("Create")) {
    // The 12-point font is selected first and the device's own font put back last.
    calls.insert(calls.begin(), "Font 120 Times New Roman");
    calls.push_back("Font 0 -");
  }
  EXPECT_EQ(script.calls, calls);
  if (script.fail_at == std::string()) {
    EXPECT_TRUE(h.LogLines().empty());
  } else {
    EXPECT_EQ(h.LogLines(),
              std::vector<std::string>{"Could not print ticket on desk: Access is denied."});
  }
}

const std::vector<std::string> kDrawn = {"StartDoc Tarvex Data Capture", "StartPage",
                                         "Draw 1024 20,0,100,100 " + kText,
                                         "Draw 0 20,0,220,40 " + kText};

std::vector<std::string> Plus(std::vector<std::string> calls, const std::string& last) {
  calls.push_back(last);
  return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PageSteps,
    testing::Values(
        StepCase{"AllGoWell", "", Plus(Plus(kDrawn, "EndPage"), "EndDoc")},
        StepCase{"NoDeviceContext", "Create", {}},
        StepCase{"StartDocFails", "StartDoc", {"StartDoc Tarvex Data Capture"}},
        StepCase{"StartPageFails", "StartPage", {"StartDoc Tarvex Data Capture", "StartPage"}},
        // A page that cannot be ended is not sent.
        StepCase{"EndPageFails", "EndPage", Plus(kDrawn, "EndPage")},
        StepCase{"EndDocFails", "EndDoc", Plus(Plus(kDrawn, "EndPage"), "EndDoc")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
