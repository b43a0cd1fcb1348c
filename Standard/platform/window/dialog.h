// Dialogs from templates kept as data: each template is a table of controls
// (id, kind, text, place in dialog units, style) that one builder turns into
// real controls. A dialog reads and writes its controls by id or through bound
// control members, and hears their notifications by id and code.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "../core/cstring.h"
#include "wnd.h"

enum class DlgItemKind {
  Static,
  Edit,
  PushButton,
  DefPushButton,
  CheckBox,
  RadioButton,
  ComboBox,
  ListBox,
  GroupBox,
  TabControl,
  Icon  // the icon resource whose number is the row's text, drawn in the row's place
};

// Styles of a template row. A row is shown unless it carries DS_HIDDEN_ITEM:
// controls that exist only to carry values through a dialog are made hidden.
constexpr DWORD DS_HIDDEN_ITEM = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;      // a combo box with an edit field
constexpr DWORD CBS_SORT = 0x0100;          // entries kept in alphabetical order
constexpr DWORD ES_RIGHT_ALIGNED = 0x0200;  // number edits
constexpr DWORD DS_CENTERED_TEXT = 0x0400;  // a text centred in its place
constexpr DWORD DS_SUNKEN_TEXT = 0x0800;    // a text in a sunken frame

struct DlgItem {
  UINT id;
  DlgItemKind kind;
  const char* text;
  short x, y, cx, cy;  // dialog units
  DWORD style = 0;
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  short cx, cy;  // dialog units
  const DlgItem* items;
  std::size_t count;
};

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr int CB_ERR = -1;

// Notification codes a control sends its dialog.
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

// A control's place in its dialog, in pixels.
struct DlgRect {
  int x, y, cx, cy;
  friend bool operator==(const DlgRect&, const DlgRect&) = default;
};

// What the toolkit keeps of one control; every call on the user-interface thread.
// List calls act on combo boxes, list boxes and tab controls (a tab is an entry);
// none of the calls made by the program sends a notification.
class DlgControlHost {
 public:
  virtual ~DlgControlHost() = default;
  virtual void SetText(const char* text) = 0;
  virtual CString GetText() const = 0;
  virtual void SetCheck(UINT state) = 0;
  virtual UINT GetCheck() const = 0;
  // Appends, or with CBS_SORT inserts where the order puts it; the index taken.
  virtual int AddString(const char* text) = 0;
  virtual int InsertString(int index, const char* text) = 0;
  virtual void ResetContent() = 0;
  virtual int GetCount() const = 0;
  virtual int GetCurSel() const = 0;
  // -1 leaves no entry chosen.
  virtual void SetCurSel(int index) = 0;
  virtual CString GetLBText(int index) const = 0;
  virtual void Enable(bool enable) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() const = 0;
  // Tab controls: the narrowest a tab may be, in pixels.
  virtual void SetMinTabWidth(int pixels) = 0;
};

class CDialog;

// What a common file dialog is asked for.
struct FileDialogRequest {
  bool open = true;         // an open dialog (else a save dialog)
  bool must_exist = false;  // OFN_FILEMUSTEXIST
  const char* default_extension = nullptr;
  CString file_name;  // the initial name
  CString filter;     // "Name (*.EXT)|*.EXT||"
};

// Implemented by a window system that can show dialogs.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Pixels of one horizontal and one vertical dialog unit times 4 and 8 (the
  // average character width and the character height of the dialog font).
  virtual void DialogBaseUnits(int* char_cx, int* char_cy) = 0;
  // Makes the dialog window with its controls (CreateDialogControl for each),
  // calls OnInitDialog, runs it modally and returns EndDialog's result.
  virtual int RunModal(CDialog* dialog, const DialogTemplate& tmpl) = 0;
  // The control's host, owned by the caller; null when the kind cannot be made.
  virtual std::unique_ptr<DlgControlHost> CreateDialogControl(CDialog* dialog, const DlgItem& item,
                                                              const DlgRect& rect) = 0;
  virtual void EndModal(CDialog* dialog, int result) = 0;
  // Runs a common file dialog; IDOK with the chosen full path, else IDCANCEL.
  virtual int RunFileDialog(const FileDialogRequest& request, CString* path) = 0;
};

// One control of a dialog.
class CDlgItem : public CWnd {
 public:
  CDlgItem(const DlgItem& item, std::unique_ptr<DlgControlHost> host)
      : item_(item), host_(std::move(host)) {}
  ~CDlgItem() override;
  UINT GetDlgCtrlID() const { return item_.id; }
  DlgItemKind Kind() const { return item_.kind; }
  DWORD Style() const { return item_.style; }
  DlgControlHost* Control() const { return host_.get(); }
  void EnableWindow(BOOL enable) { host_->Enable(enable != FALSE); }
  BOOL IsWindowEnabled() const { return host_->IsEnabled(); }
  // A control's own visibility; it shadows the window's, which a control has not.
  BOOL ShowWindow(int cmd) {
    host_->Show(cmd != SW_HIDE);
    return TRUE;
  }
  BOOL IsWindowVisible() const { return host_->IsVisible(); }

 private:
  DlgItem item_;
  std::unique_ptr<DlgControlHost> host_;
};

// The control members a dialog binds to its controls (DDX_Control). Each
// forwards to the control it is bound to and does nothing while unbound.
class CDlgControl {
 public:
  void Attach(CDlgItem* item) { item_ = item; }
  CDlgItem* Item() const { return item_; }
  void SetWindowText(const char* text);
  CString GetWindowText() const;
  void GetWindowText(CString& text) const { text = GetWindowText(); }
  void EnableWindow(BOOL enable);
  BOOL IsWindowEnabled() const;
  void ShowWindow(int cmd);
  BOOL IsWindowVisible() const;

 protected:
  DlgControlHost* Host() const { return item_ ? item_->Control() : nullptr; }

 private:
  CDlgItem* item_ = nullptr;
};

class CEdit : public CDlgControl {};

class CButton : public CDlgControl {
 public:
  UINT GetCheck() const;
  void SetCheck(UINT check);
};

class CComboBox : public CDlgControl {
 public:
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void GetLBText(int index, CString& text) const;
  CString GetLBText(int index) const;
  // The first entry equal to `text` without regard to case, searching after
  // `start` and around; CB_ERR when none.
  int FindStringExact(int start, const char* text) const;
  // Chooses the first entry that begins with `prefix` without regard to case,
  // searching after `start` and around; CB_ERR (and the choice unchanged) when none.
  int SelectString(int start, const char* prefix);
};

class CTabCtrl : public CDlgControl {
 public:
  int InsertItem(int index, const char* text);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void SetMinTabWidth(int pixels);
};

class CDialog;

// Moves values between a dialog's controls and its members: from the members
// into the controls, or back when saving. A value a DDV_ check refuses shows
// the message, marks the exchange failed and stops it.
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL save_and_validate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(save_and_validate) {}
  // Reports a refused value: the dialog stays open.
  void Fail() { failed_ = true; }
  bool Failed() const { return failed_; }

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;

 private:
  bool failed_ = false;
};

void DDX_Control(CDataExchange* dx, UINT id, CDlgControl& control);
void DDX_Text(CDataExchange* dx, UINT id, CString& value);
// Shown with "%d"; a text that is no whole number gives "Please enter an integer.".
void DDX_Text(CDataExchange* dx, UINT id, int& value);
// A value outside min..max gives "Please enter an integer between %d and %d.".
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);

class CDialog : public CWnd {
 public:
  explicit CDialog(const DialogTemplate& tmpl, CWnd* parent = nullptr);
  ~CDialog() override;

  // Shows the dialog modally; IDOK or IDCANCEL as it ended, -1 when no window system can.
  virtual INT_PTR DoModal();
  // Binds the control members (UpdateData(FALSE)); TRUE.
  virtual BOOL OnInitDialog();
  // Takes the values back (UpdateData(TRUE)) and ends with IDOK unless one is refused.
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A button was pressed; IDOK and IDCANCEL go to OnOK and OnCancel.
  virtual void OnCommand(UINT id);
  // Control `id` sent `code`. Clicks go to OnCommand; a dialog takes the rest.
  virtual void OnNotify(UINT id, UINT code);
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
  // FALSE when a value was refused (its message has been shown).
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  void EndDialog(int result);

  // The control with this id, null when the template has none (or before DoModal).
  CDlgItem* GetDlgItem(UINT id) const;
  void SetDlgItemText(UINT id, const char* text);
  CString GetDlgItemText(UINT id) const;
  // Shows `value` as a decimal number.
  void SetDlgItemInt(UINT id, int value);
  UINT IsDlgButtonChecked(UINT id) const;
  void CheckDlgButton(UINT id, UINT check);
  // The average character width of the dialog's font, in pixels.
  int AverageCharWidth() const;

  // The builder: one control per template row, placed from dialog units. Called
  // by the window system while it makes the dialog's window.
  void BuildControls(DialogHost& host);
  // Dialog units to pixels with the given base units.
  static DlgRect ToPixels(const DlgItem& item, int char_cx, int char_cy);
  // The window system running the dialog, null while it is not running.
  DialogHost* Running() const { return running_; }

 private:
  const DialogTemplate& tmpl_;
  std::vector<std::unique_ptr<CDlgItem>> items_;
  DialogHost* running_ = nullptr;
  int char_cx_ = 0;
};

// One row of a dialog's message map: control, notification, handler.
template <class D>
struct DlgMessage {
  UINT id;
  UINT code;
  void (D::*handler)();
};

// Calls the handler of (id, code) in `map`; FALSE when the map has none.
template <class D, std::size_t N>
bool DispatchDlgMessage(const DlgMessage<D> (&map)[N], D* dialog, UINT id, UINT code) {
  for (const DlgMessage<D>& m : map) {
    if (m.id == id && m.code == code) {
      (dialog->*m.handler)();
      return true;
    }
  }
  return false;
}

// Common file dialogs; the flags are those the program uses.
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog {
 public:
  CFileDialog(BOOL open, const char* default_extension = nullptr, const char* file_name = nullptr,
              DWORD flags = 0, const char* filter = nullptr, CWnd* parent = nullptr);
  // IDOK when a file was chosen; IDCANCEL otherwise, also without a window system.
  INT_PTR DoModal();
  CString GetPathName() const { return path_; }

 private:
  FileDialogRequest request_;
  CString path_;
};
