// A main frame on the real window system as the application's main window, for
// tests of the frame and of the commands it routes. The application type varies:
// some tests need the program's own, some a stand-in that records its calls.
#pragma once

#include <gtest/gtest.h>

#include "app/mainfrm.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {

template <class App>
class MainFrameFixture : public testing::Test {
 protected:
  // Call from SetUp (inside ASSERT_NO_FATAL_FAILURE) once what the frame's
  // creation reads is in place.
  void CreateMainFrame() {
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->LoadFrame(IDR_MAINFRAME));
    app_.m_pMainWnd = frame_;
  }
  // The frame asks "Exit Tarvex?" before it goes; a test that closed it already
  // has no main window left.
  void TearDown() override {
    if (app_.m_pMainWnd) {
      MessageBoxRecorder yes(IDYES);
      frame_->SendMessage(WM_CLOSE);
    }
  }

  App app_;
  CMainFrame* frame_ = nullptr;
};

}  // namespace tarvex::test
