// The user ends a program started in the test process: the main window closed
// (any question answered Yes), then the application's own end.
#pragma once

#include "app/tessmark_app.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {

inline void EndProgram(CTessmarkApp& app) {
  if (app.m_pMainWnd) {
    MessageBoxRecorder yes(IDYES);
    app.m_pMainWnd->SendMessage(WM_CLOSE);
  }
  app.ExitInstance();
}

}  // namespace tarvex::test
