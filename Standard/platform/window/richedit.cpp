#include "richedit.h"

#include <algorithm>
#include <cstring>

CChildControl::~CChildControl() {
  DestroyWindow();
}

BOOL CChildControl::CreateControl(ControlKind kind, DWORD style, const ControlRect& rect,
                                  CWnd* parent, UINT id, std::string_view text) {
  DestroyWindow();
  id_ = id;
  if (parent) {
    if (auto* factory = dynamic_cast<ChildControlFactory*>(parent->GetHost()))
      control_host_ = factory->CreateChildControl(parent, kind, style, rect, id, text);
    SetHost(parent->GetHost());
  }
  created_ = true;
  return TRUE;
}

BOOL CChildControl::MoveWindow(const ControlRect& rect, BOOL repaint) {
  if (!created_) return FALSE;
  if (control_host_) control_host_->Move(rect, repaint != FALSE);
  return TRUE;
}

void CChildControl::DestroyWindow() {
  if (control_host_) control_host_->Destroy();
  control_host_ = nullptr;
  created_ = false;
}

BOOL CStatic::Create(const char* text, DWORD style, const ControlRect& rect, CWnd* parent,
                     UINT id) {
  text_ = text ? text : "";
  return CreateControl(ControlKind::Static, style, rect, parent, id, text_.str());
}

void CStatic::SetWindowText(const char* text) {
  text_ = text ? text : "";
  if (GetControlHost()) GetControlHost()->SetText(text_.str());
}

BOOL CRichEditCtrl::Create(DWORD style, const ControlRect& rect, CWnd* parent, UINT id) {
  CREATESTRUCT cs{style};
  if (!PreCreateWindow(cs)) return FALSE;
  text_.clear();
  sel_start_ = sel_end_ = 0;
  CreateControl(ControlKind::RichEdit, cs.style, rect, parent, id, {});
  if (OnCreate() == -1) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

BOOL CRichEditCtrl::PreCreateWindow(CREATESTRUCT&) {
  return TRUE;
}

int CRichEditCtrl::OnCreate() {
  return 0;
}

namespace {

// Offset just past the line break that starts at `pos`, or npos when none does.
size_t PastBreak(const std::string& text, size_t pos) {
  if (pos >= text.size()) return std::string::npos;
  if (text[pos] == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2 : pos + 1;
  if (text[pos] == '\n') return pos + 1;
  return std::string::npos;
}

size_t NextBreak(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == '\r' || text[i] == '\n') return i;
  return std::string::npos;
}

}  // namespace

int CRichEditCtrl::GetLineCount() const {
  // Each "\n" ends a line, and each "\r" that no "\n" follows. memchr keeps
  // this pass cheap: the log window counts its lines before every append.
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  auto next = [end](const char* from, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
  };
  int lines = 1;
  for (const char* lf = next(begin, '\n'); lf; lf = next(lf + 1, '\n')) ++lines;
  for (const char* cr = next(begin, '\r'); cr; cr = next(cr + 1, '\r'))
    if (cr + 1 == end || cr[1] != '\n') ++lines;
  return lines;
}

int CRichEditCtrl::LineIndex(int line) const {
  if (line < 0) return -1;
  size_t start = 0;
  for (int i = 0; i < line; ++i) {
    size_t brk = NextBreak(text_, start);
    if (brk == std::string::npos) return -1;
    start = PastBreak(text_, brk);
  }
  return static_cast<int>(start);
}

int CRichEditCtrl::LineLength(int char_index) const {
  if (char_index < 0 || static_cast<size_t>(char_index) > text_.size()) return 0;
  // Start of the line holding char_index: just after the previous break.
  size_t start = 0;
  for (size_t pos = NextBreak(text_, 0); pos != std::string::npos;) {
    size_t past = PastBreak(text_, pos);
    if (past > static_cast<size_t>(char_index)) break;
    start = past;
    pos = NextBreak(text_, past);
  }
  size_t end = NextBreak(text_, start);
  if (end == std::string::npos) end = text_.size();
  return static_cast<int>(end - start);
}

void CRichEditCtrl::SetSel(long start, long end) {
  const long len = static_cast<long>(text_.size());
  if (start < 0) {
    // No selection: the caret goes to the end of the text.
    sel_start_ = sel_end_ = len;
  } else {
    if (end < 0 || end > len) end = len;
    sel_start_ = std::min(start, len);
    sel_end_ = end;
    if (sel_start_ > sel_end_) std::swap(sel_start_, sel_end_);
  }
  if (GetControlHost()) GetControlHost()->SetSel(sel_start_, sel_end_);
}

void CRichEditCtrl::GetSel(long& start, long& end) const {
  start = sel_start_;
  end = sel_end_;
}

void CRichEditCtrl::ReplaceSel(const char* text, BOOL) {
  std::string_view insert = text ? text : "";
  const long start = sel_start_, end = sel_end_;
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
  sel_start_ = sel_end_ = start + static_cast<long>(insert.size());
  if (GetControlHost()) GetControlHost()->Replace(start, end, insert);
}

void CRichEditCtrl::SetFixedPitchFont() {
  if (GetControlHost()) GetControlHost()->UseFixedPitchFont();
}
