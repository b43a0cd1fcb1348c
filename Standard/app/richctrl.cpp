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
  // Trim before the append, one line (with its break) per pass.
  while (GetLineCount() > kMaxLines) {
    int second = LineIndex(1);
    SetSel(0, second);
    ReplaceSel("", FALSE);
  }
  SetSel(-1, -1);
  // One reading of the clock, so a stamped line lands in the file of its own date.
  const std::time_t now = Now();
  if (!stamp) {
    ReplaceSel(text, FALSE);
    WriteDailyLogAt(text, now);
    return;
  }
  CString line = LocalTimeText("%Y-%m-%d %H:%M:%S ", now) + text;
  ReplaceSel(line, FALSE);
  WriteDailyLogAt(line, now);
}

void CRichCtrl::WriteDailyLog(const char* text) {
  WriteDailyLogAt(text, Now());
}

void CRichCtrl::WriteDailyLogAt(const char* text, std::time_t when) {
  CString path = DailyLogFolder() + LocalTimeText("Tarvex%Y-%m-%d.txt", when);
  // The folder is never created; without it the line stays in the window only.
  AppendTextMode(DailyFile, path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
                 text);
}
