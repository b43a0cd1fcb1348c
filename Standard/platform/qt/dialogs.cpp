// Dialogs: a QDialog per running CDialog, its controls made from the template's
// rows at fixed places, every user action handed to the dialog as a notification.
// Changes the program makes itself send none, as with the original controls.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <cstdlib>

#include "tab_rows.h"
#include "window_system.h"

namespace {

// Escape and the close box cancel through the dialog, as its Cancel button does.
class ModalDialog : public QDialog {
 public:
  explicit ModalDialog(CDialog* dialog) : dialog_(dialog) {}
  void reject() override { dialog_->OnCommand(IDCANCEL); }

 private:
  CDialog* dialog_;
};

QString Text(const char* s) {
  return QString::fromLatin1(s ? s : "");
}

CString Latin1(const QString& s) {
  return CString(s.toLatin1().toStdString());
}

// A label breaks its lines at "\r\n", "\n" or a lone "\r".
QString LabelText(const char* s) {
  QString t = Text(s);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

class ControlHost : public DlgControlHost {
 public:
  ControlHost(QWidget* w, bool sorted) : widget_(w), sorted_(sorted) {}
  void SetText(const char* text) override {
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
      edit->setText(Text(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setText(LabelText(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->setText(Text(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
      group->setTitle(Text(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      QSignalBlocker quiet(combo);
      if (combo->isEditable()) combo->setEditText(Text(text));
    }
  }
  CString GetText() const override {
    QString t;
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
      t = edit->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      t = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      t = button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
      t = group->title();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      t = combo->currentText();
    }
    return Latin1(t);
  }
  void SetCheck(UINT state) override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setChecked(state != 0);
  }
  UINT GetCheck() const override {
    auto* button = qobject_cast<QAbstractButton*>(widget_);
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  int AddString(const char* text) override {
    int at = GetCount();
    if (sorted_) {
      // The list's own order: without regard to case.
      for (int i = 0; i < GetCount(); ++i) {
        if (GetLBText(i).CompareNoCase(text) > 0) {
          at = i;
          break;
        }
      }
    }
    return InsertString(at, text);
  }
  int InsertString(int index, const char* text) override {
    int count = GetCount();
    if (index < 0 || index > count) index = count;
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      QSignalBlocker quiet(combo);
      // An edit field keeps its text while entries come and go.
      QString edit = combo->isEditable() ? combo->currentText() : QString();
      int chosen = combo->currentIndex();
      combo->insertItem(index, Text(text));
      // Inserting into an empty list makes Qt choose the entry; a list starts unchosen.
      combo->setCurrentIndex(chosen >= index && chosen >= 0 ? chosen + 1 : chosen);
      if (combo->isEditable()) combo->setEditText(edit);
      return index;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      list->insertItem(index, Text(text));
      return index;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) {
      QSignalBlocker quiet(tabs);
      return tabs->insertTab(index, Text(text));
    }
    return CB_ERR;
  }
  void ResetContent() override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      QSignalBlocker quiet(combo);
      QString edit = combo->isEditable() ? combo->currentText() : QString();
      combo->clear();
      if (combo->isEditable()) combo->setEditText(edit);
    }
    if (auto* list = qobject_cast<QListWidget*>(widget_)) list->clear();
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) {
      QSignalBlocker quiet(tabs);
      while (tabs->count() > 0) tabs->removeTab(0);
    }
  }
  int GetCount() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(widget_)) return list->count();
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) return tabs->count();
    return 0;
  }
  int GetCurSel() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget_)) return list->currentRow();
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) return tabs->currentIndex();
    return CB_ERR;
  }
  void SetCurSel(int index) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      QSignalBlocker quiet(combo);
      combo->setCurrentIndex(index);
    }
    if (auto* list = qobject_cast<QListWidget*>(widget_)) list->setCurrentRow(index);
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) {
      QSignalBlocker quiet(tabs);
      tabs->setCurrentIndex(index);
    }
  }
  CString GetLBText(int index) const override {
    QString t;
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) t = combo->itemText(index);
    if (auto* list = qobject_cast<QListWidget*>(widget_); list && list->item(index)) {
      t = list->item(index)->text();
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget_)) t = tabs->tabText(index);
    return Latin1(t);
  }
  void Enable(bool enable) override {
    if (widget_) widget_->setEnabled(enable);
  }
  bool IsEnabled() const override { return widget_ && widget_->isEnabled(); }
  void Show(bool show) override {
    if (widget_) widget_->setVisible(show);
  }
  bool IsVisible() const override { return widget_ && !widget_->isHidden(); }
  void SetMinTabWidth(int pixels) override {
    if (auto* tabs = qobject_cast<TabRows*>(widget_)) tabs->SetMinTabWidth(pixels);
  }

 private:
  QPointer<QWidget> widget_;
  bool sorted_;
};

// "Excel Files (*.XLS)|*.XLS||" as the file dialog's "Excel Files (*.XLS)".
QString QtFilter(const CString& filter) {
  QStringList parts = Text(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    out << parts[i];
  }
  return out.join(QLatin1String(";;"));
}

}  // namespace

void QtWindowSystem::DialogBaseUnits(int* char_cx, int* char_cy) {
  // As the dialog manager measures its font: the mean width of the 52 letters,
  // rounded to the nearest pixel, and the line height.
  QFontMetrics fm(QApplication::font());
  int letters =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  *char_cx = (letters / 26 + 1) / 2;
  *char_cy = fm.height();
}

int QtWindowSystem::RunModal(CDialog* dialog, const DialogTemplate& tmpl) {
  ModalDialog window(dialog);
  window.setWindowTitle(Text(tmpl.caption));
  int char_cx = 0;
  int char_cy = 0;
  DialogBaseUnits(&char_cx, &char_cy);
  window.setFixedSize(tmpl.cx * char_cx / 4, tmpl.cy * char_cy / 8);
  dialogs_[dialog] = &window;
  widgets_[dialog] = &window;
  dialog->BuildControls(*this);
  dialog->OnInitDialog();
  int result = window.exec();
  dialogs_.erase(dialog);
  widgets_.erase(dialog);
  return result;
}

std::unique_ptr<DlgControlHost> QtWindowSystem::CreateDialogControl(CDialog* dialog,
                                                                    const DlgItem& item,
                                                                    const DlgRect& rect) {
  auto d = dialogs_.find(dialog);
  if (d == dialogs_.end()) return nullptr;
  QWidget* parent = d->second;
  QWidget* widget = nullptr;
  QAbstractButton* button = nullptr;
  const UINT id = item.id;
  switch (item.kind) {
    case DlgItemKind::Static: {
      auto* label = new QLabel(LabelText(item.text), parent);
      label->setAlignment((item.style & DS_CENTERED_TEXT ? Qt::AlignHCenter : Qt::AlignLeft) |
                          Qt::AlignTop);
      if (item.style & DS_SUNKEN_TEXT) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);  // beside the text only: the lines need the height
      }
      widget = label;
      break;
    }
    case DlgItemKind::Icon: {
      auto* label = new QLabel(parent);
      const int size = std::min(rect.cx, rect.cy);
      if (HICON icon = LoadIconResource(static_cast<UINT>(std::atoi(item.text)), size, size)) {
        label->setPixmap(reinterpret_cast<QIcon*>(icon)->pixmap(size, size));
        DestroyIcon(icon);
      }
      widget = label;
      break;
    }
    case DlgItemKind::Edit: {
      auto* edit = new QLineEdit(Text(item.text), parent);
      if (item.style & ES_RIGHT_ALIGNED) edit->setAlignment(Qt::AlignRight);
      widget = edit;
      break;
    }
    case DlgItemKind::PushButton:
    case DlgItemKind::DefPushButton: {
      auto* push = new QPushButton(Text(item.text), parent);
      push->setDefault(item.kind == DlgItemKind::DefPushButton);
      push->setAutoDefault(false);
      button = push;
      break;
    }
    case DlgItemKind::CheckBox:
      button = new QCheckBox(Text(item.text), parent);
      break;
    case DlgItemKind::RadioButton: {
      // Each radio button is a group of its own: the dialog unchecks the others.
      auto* radio = new QRadioButton(Text(item.text), parent);
      radio->setAutoExclusive(false);
      // Clicking a checked button keeps it checked.
      connect(radio, &QRadioButton::clicked, radio, [radio] { radio->setChecked(true); });
      button = radio;
      break;
    }
    case DlgItemKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable((item.style & CBS_DROPDOWN) != 0);
      if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
      // A template may give a list its entries, one a line.
      if (item.text && *item.text) combo->addItems(Text(item.text).split(QLatin1Char('\n')));
      combo->setCurrentIndex(-1);
      connect(combo, &QComboBox::currentIndexChanged, this,
              [dialog, id] { dialog->OnNotify(id, CBN_SELCHANGE); });
      widget = combo;
      break;
    }
    case DlgItemKind::ListBox:
      widget = new QListWidget(parent);
      break;
    case DlgItemKind::GroupBox:
      widget = new QGroupBox(Text(item.text), parent);
      break;
    case DlgItemKind::TabControl: {
      auto* tabs = new TabRows(parent);
      connect(tabs, &QTabBar::currentChanged, this,
              [dialog, id] { dialog->OnNotify(id, TCN_SELCHANGE); });
      widget = tabs;
      break;
    }
  }
  if (button) {
    widget = button;
    connect(button, &QAbstractButton::clicked, this,
            [dialog, id] { dialog->OnNotify(id, BN_CLICKED); });
  }
  widget->setObjectName(QString::number(item.id));
  // A combo box's template height holds its drop-down list; the closed box is one line.
  int height = item.kind == DlgItemKind::ComboBox ? widget->sizeHint().height() : rect.cy;
  // A plain label or check box whose text this font makes wider than its place
  // grows to the right, into the blank the template leaves after such texts,
  // rather than losing its last letters.
  int width = rect.cx;
  const bool grows = (item.kind == DlgItemKind::Static &&
                      (item.style & (DS_CENTERED_TEXT | DS_SUNKEN_TEXT)) == 0) ||
                     item.kind == DlgItemKind::CheckBox || item.kind == DlgItemKind::RadioButton;
  if (grows) width = std::max(width, widget->sizeHint().width());
  widget->setGeometry(rect.x, rect.y, width, height);
  if (item.kind == DlgItemKind::GroupBox) widget->lower();  // behind the controls it frames
  widget->setVisible((item.style & DS_HIDDEN_ITEM) == 0);
  return std::make_unique<ControlHost>(widget, (item.style & CBS_SORT) != 0);
}

void QtWindowSystem::EndModal(CDialog* dialog, int result) {
  auto d = dialogs_.find(dialog);
  if (d != dialogs_.end()) static_cast<QDialog*>(d->second)->done(result);
}

int QtWindowSystem::RunFileDialog(const FileDialogRequest& request, CString* path) {
  // Qt's own dialog, never the desktop's: it runs the same everywhere, offscreen too.
  QFileDialog box(QApplication::activeModalWidget());
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  box.setFileMode(request.open && request.must_exist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!request.open) box.setOption(QFileDialog::DontConfirmOverwrite);
  if (request.default_extension) box.setDefaultSuffix(Text(request.default_extension));
  QString filter = QtFilter(request.filter);
  if (!filter.isEmpty()) box.setNameFilter(filter);
  if (!request.file_name.IsEmpty()) {
    QFileInfo initial(Text(request.file_name));
    if (initial.isAbsolute()) box.setDirectory(initial.absolutePath());
    box.selectFile(initial.fileName());
  }
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return IDCANCEL;
  *path = Latin1(QFileInfo(box.selectedFiles().first()).absoluteFilePath());
  return IDOK;
}
