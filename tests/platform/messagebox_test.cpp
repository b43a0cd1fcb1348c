#include "platform/core/messagebox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/message_box_recorder.h"
#include "support/scoped_env.h"

TEST(MessageBox, HookRecordsCaptionTextIconAndAnswers) {
  tarvex::test::MessageBoxRecorder boxes(IDNO);
  EXPECT_EQ(AfxMessageBox("Exit?", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(AfxMessageBox(61224u, MB_ICONEXCLAMATION), IDNO);
  auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].caption, "Tarvex");
  EXPECT_EQ(calls[0].Buttons(), MB_YESNO);
  EXPECT_EQ(calls[0].Icon(), MB_ICONQUESTION);
  EXPECT_EQ(calls[1].text, "Invalid Control Code");
}

namespace {

// The display's stand-in: counts the boxes it was asked to show and clicks the
// button it is told.
class Display {
 public:
  explicit Display(int click) {
    SetMessageBoxPresenter([this, click](const MessageBoxCall&) {
      ++shown;
      return click;
    });
  }
  ~Display() { SetMessageBoxPresenter(nullptr); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  int shown = 0;
};

struct UnattendedCase {
  const char* name;
  UINT type;
  int answer;
  const char* says;  // the answer line, "" when the box asked nothing
};

void PrintTo(const UnattendedCase& c, std::ostream* os) {
  *os << c.name;
}

class UnattendedBox : public testing::TestWithParam<UnattendedCase> {};

// Nobody at the display: the box is never put up; a question takes the answer
// that changes nothing (never its first button, the one that acts) and says so.
TEST_P(UnattendedBox, TakesTheAnswerThatChangesNothingWithoutWaitingAndSaysSo) {
  const UnattendedCase& c = GetParam();
  tarvex::test::ScopedEnv env;
  env.Set("TARVEX_UNATTENDED", "1");
  Display display(IDCANCEL);
  testing::internal::CaptureStderr();
  const int answer = ShowMessageBox("Cannot open [/srv/x]\r\nNo such file", "Tarvex", c.type);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(display.shown, 0) << "the box waited on the display";
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(err.rfind("[Tarvex] Cannot open [/srv/x] | No such file\n", 0), 0u) << err;
  if (*c.says) {
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  } else {
    EXPECT_EQ(err.find("answered"), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(MessageBox, UnattendedBox,
                         testing::Values(UnattendedCase{"Ok", MB_OK | MB_ICONEXCLAMATION, IDOK, ""},
                                         UnattendedCase{"OkCancel", MB_OKCANCEL, IDCANCEL,
                                                        "answered Cancel, which changes nothing"},
                                         UnattendedCase{"YesNo", MB_YESNO | MB_ICONQUESTION, IDNO,
                                                        "answered No, which changes nothing"},
                                         UnattendedCase{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL,
                                                        "answered Cancel, which changes nothing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Someone at the display ("0" or no variable): the box is put up and answered
// there, and its text still goes to standard error as one line.
TEST(MessageBox, AttendedBoxIsShownAndAlsoWrittenAsOneLine) {
  for (const char* value : {"0", ""}) {
    SCOPED_TRACE(std::string("TARVEX_UNATTENDED=") + value);
    tarvex::test::ScopedEnv env;
    env.Set("TARVEX_UNATTENDED", value);
    Display display(IDNO);
    testing::internal::CaptureStderr();
    const int answer = ShowMessageBox("Exit Tarvex?\nReally?", "Tarvex", MB_YESNO);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(display.shown, 1);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(err, "[Tarvex] Exit Tarvex? | Really?\n");
  }
}

}  // namespace
