#include "richctrl.h"

#include "logfiles.h"

BOOL CRichCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  // Keeps the selection visible while another window has the focus.
  cs.style |= ES_NOHIDESEL;
  return CRichEditCtrl::PreCreateWindow(cs);
}

int CRichCtrl::OnCreate() {
  if (CRichEditCtrl::OnCreate() == -1) return -1;
  SetFixedPitchFont();
  return 0;
}

std::time_t CRichCtrl::Now() const {
  return std::time(nullptr);
}

void CRichCtrl::AddLine(const char* text, int stamp) {
  // One reading of the clock, so a stamped line lands in the file of its own date.
  const std::time_t now = Now();
  WriteDailyLogAt(Show(text, stamp, now), now);
}

CString CRichCtrl::Show(const char* text, int stamp, std::time_t now) {
  // Trim before the append, one line (with its break) per pass.
  while (GetLineCount() > kMaxLines) {
    int second = LineIndex(1);
    SetSel(0, second);
    ReplaceSel("", FALSE);
  }
  SetSel(-1, -1);
  const CString line = stamp ? LocalTimeText("%Y-%m-%d %H:%M:%S ", now) + text : CString(text);
  ReplaceSel(line, FALSE);
  return line;
}

void CRichCtrl::WriteDailyLog(const char* text) {
  WriteDailyLogAt(text, Now());
}

void CRichCtrl::WriteDailyLogAt(const char* text, std::time_t when) {
  CString path = DailyLogFolder() + LocalTimeText("Tarvex%Y-%m-%d.txt", when);
  // The folder is never created; without it the line stays in the window only.
  const CString notice =
      AppendLogLine(DailyFile, path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
                    text, "daily log", DailyFailureSaid);
  // Said in the window only: writing it to the file would fail the same way.
  if (!notice.IsEmpty()) Show(notice, 1, when);
}
