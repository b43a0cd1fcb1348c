// Child controls of a view, kept as toolkit-free models: a multi-line rich-edit
// control and a static text. The toolkit mirrors each into a real widget through
// a ChildControlHost; without one the model alone answers every query, so the
// logic that drives a control is testable without a display.
#pragma once

#include <string>
#include <string_view>

#include "../core/cstring.h"
#include "../core/wintypes.h"
#include "wnd.h"

// Window and control styles the program passes when it creates controls.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD SS_CENTER = 0x0001;

// A control's place in its parent's client area, in pixels.
struct ControlRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

enum class ControlKind { RichEdit, Static };

// What the toolkit does for one created control; every call comes on the UI thread.
class ChildControlHost {
 public:
  virtual ~ChildControlHost() = default;
  // Characters [start, end) of the text became `text`.
  virtual void Replace(long start, long end, std::string_view text) = 0;
  virtual void SetSel(long start, long end) = 0;
  virtual void SetText(std::string_view text) = 0;
  virtual void Move(const ControlRect& rect, bool repaint) = 0;
  // The stock fixed-pitch system font.
  virtual void UseFixedPitchFont() = 0;
  // The control's window is gone; the host may free itself.
  virtual void Destroy() = 0;
};

// Implemented by a parent window's WndHost when the toolkit can make child
// controls; a parent without one keeps its controls as plain models.
class ChildControlFactory {
 public:
  virtual ~ChildControlFactory() = default;
  virtual ChildControlHost* CreateChildControl(CWnd* parent, ControlKind kind, DWORD style,
                                               const ControlRect& rect, UINT id,
                                               std::string_view text) = 0;
};

// A control window inside a parent: style, place and id, mirrored to its host.
class CChildControl : public CWnd {
 public:
  ~CChildControl() override;

  BOOL MoveWindow(const ControlRect& rect, BOOL repaint = TRUE);
  void DestroyWindow();
  UINT GetDlgCtrlID() const { return id_; }
  ChildControlHost* GetControlHost() const { return control_host_; }

 protected:
  CChildControl() = default;
  BOOL CreateControl(ControlKind kind, DWORD style, const ControlRect& rect, CWnd* parent, UINT id,
                     std::string_view text);

 private:
  bool created_ = false;
  UINT id_ = 0;
  ChildControlHost* control_host_ = nullptr;
};

// Plain text shown in a border; the view's connection status line.
class CStatic : public CChildControl {
 public:
  BOOL Create(const char* text, DWORD style, const ControlRect& rect, CWnd* parent, UINT id);
  void SetWindowText(const char* text);
  const CString& GetWindowText() const { return text_; }

 private:
  CString text_;
};

// Multi-line text with a selection. A line ends with "\r\n", "\n" or a lone
// "\r"; the line count includes the (possibly empty) line after the last break,
// so an empty control has one line.
class CRichEditCtrl : public CChildControl {
 public:
  // Lets a derived control adjust the style before the window is made.
  struct CREATESTRUCT {
    DWORD style = 0;
  };

  // Runs PreCreateWindow, makes the window, then OnCreate; FALSE when either refuses.
  BOOL Create(DWORD style, const ControlRect& rect, CWnd* parent, UINT id);

  int GetLineCount() const;
  // First character of `line` (0-based); -1 when there is no such line.
  int LineIndex(int line) const;
  // Length without the break of the line that holds character `char_index`.
  int LineLength(int char_index) const;
  // start -1 puts the caret at the end of the text; end -1 means the end of the text.
  void SetSel(long start, long end);
  void GetSel(long& start, long& end) const;
  // Replaces the selection by `text` and puts the caret after it. Nothing keeps an undo record.
  void ReplaceSel(const char* text, BOOL can_undo = FALSE);
  const std::string& GetText() const { return text_; }
  void SetFixedPitchFont();

 protected:
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Returns -1 to refuse creation.
  virtual int OnCreate();

 private:
  std::string text_;
  long sel_start_ = 0;
  long sel_end_ = 0;
};
