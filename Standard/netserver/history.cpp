// The ring of the last 30 output lines and the broadcast of new lines.
#include "server_state.h"

namespace {
constexpr int kReplaceKeyLength = 16;
}  // namespace

void AddHistoryLine(const CString& line) {
  History[HistoryNext] = line;
  HistoryNext = (HistoryNext + 1) % kHistorySize;
  if (HistoryCount < kHistorySize) ++HistoryCount;
}

void GetHistoryText(CString& out) {
  // Each line carries its own line end, so the lines follow each other as they are.
  // The oldest line lies HistoryCount slots behind the next one to be written.
  const int oldest = (HistoryNext + kHistorySize - HistoryCount) % kHistorySize;
  for (int i = 0, slot = oldest; i < HistoryCount; ++i, slot = (slot + 1) % kHistorySize)
    out += History[slot];
}

void BroadcastLine(const CString& text, BOOL addToHistory) {
  // Non-blocking sends: a client that does not read loses whole lines once it
  // is too far behind, and never holds up the others or the caller.
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c))
    SendWhole(c, text.str().data(), text.GetLength());
  if (addToHistory) AddHistoryLine(text);
}

void ReplaceHistoryLine(const CString& request_line) {
  if (HistoryCount < 1) return;
  CString key = request_line.Mid(1, kReplaceKeyLength);
  // Slot order, not age order: the first slot whose line starts with the key.
  for (int i = 0; i < HistoryCount; ++i) {
    if (History[i].Left(kReplaceKeyLength) == key) {
      History[i] = request_line.Mid(1) + "\r";
      BroadcastLine(History[i], FALSE);
      return;
    }
  }
}
