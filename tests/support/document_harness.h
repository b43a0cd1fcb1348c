// An indicator document with its view, whose window runs on a PollLoop: the
// document's timers, posted messages and socket notifications all arrive on
// the test's thread while the test runs the loop. The view records the frames
// and captures posted to it (the parsers are not run for them) and every call
// it makes into the document.
#pragma once

#include <string>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "support/poll_loop.h"
#include "support/temp_dir.h"

namespace tarvex::test {

class RecordingView : public CTessmarkView {
 public:
  // "F:" + a weight frame's bytes, "P:" + a print capture's bytes, as the view
  // found them in FrameBuffer when the message arrived.
  std::vector<std::string> handed;
  std::vector<ViewCall> calls;
  // Also runs the parsers on what is handed (by default they are left out).
  bool parse = false;

  int Count(ViewCall call) const;

 protected:
  void Perform(ViewCall call, WPARAM arg) override;
};

class DocumentHarness {
 public:
  // Timer periods run `timer_scale` times faster (30 s reconnection: 300 ms at 100).
  explicit DocumentHarness(unsigned timer_scale = 100);
  ~DocumentHarness();
  DocumentHarness(const DocumentHarness&) = delete;
  DocumentHarness& operator=(const DocumentHarness&) = delete;

  // The log window's lines, each without its time stamp and line break.
  std::vector<std::string> LogLines() const;
  int CountLog(const std::string& line) const;
  // The view's connection status line.
  std::string Status() const { return view.StatusLine.GetWindowText().str(); }

  TempDir folder;  // the common data folder while the harness lives
  PollLoop loop;
  CTessmarkDoc doc;
  RecordingView view;
};

}  // namespace tarvex::test
