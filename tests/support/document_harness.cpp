#include "support/document_harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "indicator/comm.h"

namespace tarvex::test {

namespace {

// "2026-12-12 13:45:00 text": stamped lines start with the date.
bool Stamped(const std::string& line) {
  return line.size() >= 20 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
         line[13] == ':' && line[16] == ':' && line[19] == ' ';
}

}  // namespace

int RecordingView::Count(ViewCall call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void RecordingView::Perform(ViewCall call, WPARAM arg) {
  calls.push_back(call);
  const bool frame = call == ViewCall::OnDataFrame || call == ViewCall::CommReceivePrt;
  CTessmarkDoc* doc = GetDocument();
  if (!frame || !doc) {
    CTessmarkView::Perform(call, arg);
    return;
  }
  const bool weight = call == ViewCall::OnDataFrame;
  const char* kind = weight ? "F:" : "P:";
  if (arg < 1 || arg > static_cast<WPARAM>(CFrameAssembler::kBufferSize)) return;
  if (parse) {
    // The parser takes its frame into FrameBuffer itself.
    const int before = doc->QueuedFrames();
    CTessmarkView::Perform(call, arg);
    if (doc->QueuedFrames() == before) kind = "X:";
  } else if (!doc->TakeFrame(weight ? WM_COMM_FRAME : WM_COMM_PRINT_FRAME, static_cast<int>(arg))) {
    kind = "X:";
  }
  const char* bytes = reinterpret_cast<const char*>(doc->FrameBuffer);
  handed.push_back(kind + std::string(bytes, static_cast<size_t>(arg - 1)));
  if (parse && weight) weights.push_back(doc->WeightText);
}

DocumentHarness::DocumentHarness(unsigned timer_scale) : loop(timer_scale) {
  // The daily log file goes below this folder, which lacks the program's
  // sub-folder: lines stay in the window only.
  ::setenv("TARVEX_COMMON_APPDATA", folder.path().c_str(), 1);
  view.SetHost(&loop);
  doc.AddView(&view);
}

DocumentHarness::~DocumentHarness() {
  // What a closing window does: its threads stop and its socket goes while the
  // document can still reach the view.
  doc.StopFileWatch();
  doc.StopPingThread();
  doc.CloseSocket();
  // The serial reader thread posts to the view: it ends before the view leaves.
  delete doc.Comm;
  doc.Comm = nullptr;
  doc.RemoveView(&view);
  loop.Forget(&view);
}

std::vector<std::string> DocumentHarness::LogLines() const {
  std::vector<std::string> lines;
  const std::string& text = view.LogCtrl.GetText();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (Stamped(line)) line.erase(0, 20);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int DocumentHarness::CountLog(const std::string& line) const {
  auto lines = LogLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace tarvex::test
