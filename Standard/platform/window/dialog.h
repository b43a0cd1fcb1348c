// Dialogs from templates kept as data: each template is a table of controls
// (id, kind, text, place in dialog units) that one builder turns into real
// controls. A dialog reads and writes its controls by id, as the original's
// dialog data exchange does by hand.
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
  GroupBox
};

struct DlgItem {
  UINT id;
  DlgItemKind kind;
  const char* text;
  short x, y, cx, cy;  // dialog units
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

// A control's place in its dialog, in pixels.
struct DlgRect {
  int x, y, cx, cy;
  friend bool operator==(const DlgRect&, const DlgRect&) = default;
};

// What the toolkit keeps of one control; every call on the user-interface thread.
class DlgControlHost {
 public:
  virtual ~DlgControlHost() = default;
  virtual void SetText(const char* text) = 0;
  virtual CString GetText() const = 0;
  virtual void SetCheck(UINT state) = 0;
  virtual UINT GetCheck() const = 0;
  virtual int AddString(const char* text) = 0;
  virtual void ResetContent() = 0;
  virtual int GetCount() const = 0;
  virtual int GetCurSel() const = 0;
  virtual void SetCurSel(int index) = 0;
  virtual CString GetLBText(int index) const = 0;
  virtual void Enable(bool enable) = 0;
};

class CDialog;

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
};

// One control of a dialog.
class CDlgItem : public CWnd {
 public:
  CDlgItem(const DlgItem& item, std::unique_ptr<DlgControlHost> host)
      : item_(item), host_(std::move(host)) {}
  ~CDlgItem() override;
  UINT GetDlgCtrlID() const { return item_.id; }
  DlgItemKind Kind() const { return item_.kind; }
  DlgControlHost* Control() const { return host_.get(); }
  void EnableWindow(BOOL enable) { host_->Enable(enable != FALSE); }

 private:
  DlgItem item_;
  std::unique_ptr<DlgControlHost> host_;
};

class CDialog : public CWnd {
 public:
  explicit CDialog(const DialogTemplate& tmpl, CWnd* parent = nullptr);
  ~CDialog() override;

  // Shows the dialog modally; IDOK or IDCANCEL as it ended, -1 when no window system can.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A button was pressed; IDOK and IDCANCEL go to OnOK and OnCancel.
  virtual void OnCommand(UINT id);
  void EndDialog(int result);

  // The control with this id, null when the template has none (or before DoModal).
  CDlgItem* GetDlgItem(UINT id) const;
  void SetDlgItemText(UINT id, const char* text);
  CString GetDlgItemText(UINT id) const;
  UINT IsDlgButtonChecked(UINT id) const;
  void CheckDlgButton(UINT id, UINT check);

  // The builder: one control per template row, placed from dialog units. Called
  // by the window system while it makes the dialog's window.
  void BuildControls(DialogHost& host);
  // Dialog units to pixels with the given base units.
  static DlgRect ToPixels(const DlgItem& item, int char_cx, int char_cy);
  const DialogTemplate& Template() const { return tmpl_; }

 private:
  const DialogTemplate& tmpl_;
  std::vector<std::unique_ptr<CDlgItem>> items_;
  DialogHost* running_ = nullptr;
};
