#include "platform/core/messagebox.h"

#include <gtest/gtest.h>

#include "support/message_box_recorder.h"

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
