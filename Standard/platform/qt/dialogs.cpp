// Dialogs: a QDialog per running CDialog, its controls made from the template's
// rows at fixed places, every button press handed to the dialog as a command.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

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

class TextControl : public DlgControlHost {
 public:
  explicit TextControl(QWidget* w) : widget_(w) {}
  void SetText(const char* text) override {
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
      edit->setText(Text(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setText(Text(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->setText(Text(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
      group->setTitle(Text(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      combo->setCurrentText(Text(text));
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
    return CString(t.toLatin1().toStdString());
  }
  void SetCheck(UINT state) override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setChecked(state != 0);
  }
  UINT GetCheck() const override {
    auto* button = qobject_cast<QAbstractButton*>(widget_);
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  int AddString(const char* text) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      combo->addItem(Text(text));
      return combo->count() - 1;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      list->addItem(Text(text));
      return list->count() - 1;
    }
    return CB_ERR;
  }
  void ResetContent() override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) combo->clear();
    if (auto* list = qobject_cast<QListWidget*>(widget_)) list->clear();
  }
  int GetCount() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(widget_)) return list->count();
    return 0;
  }
  int GetCurSel() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget_)) return list->currentRow();
    return CB_ERR;
  }
  void SetCurSel(int index) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) combo->setCurrentIndex(index);
    if (auto* list = qobject_cast<QListWidget*>(widget_)) list->setCurrentRow(index);
  }
  CString GetLBText(int index) const override {
    QString t;
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) t = combo->itemText(index);
    if (auto* list = qobject_cast<QListWidget*>(widget_); list && list->item(index)) {
      t = list->item(index)->text();
    }
    return CString(t.toLatin1().toStdString());
  }
  void Enable(bool enable) override {
    if (widget_) widget_->setEnabled(enable);
  }

 private:
  QPointer<QWidget> widget_;
};

}  // namespace

void QtWindowSystem::DialogBaseUnits(int* char_cx, int* char_cy) {
  QFontMetrics fm(QApplication::font());
  *char_cx = fm.averageCharWidth();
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
  switch (item.kind) {
    case DlgItemKind::Static:
      widget = new QLabel(Text(item.text), parent);
      break;
    case DlgItemKind::Edit:
      widget = new QLineEdit(Text(item.text), parent);
      break;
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
    case DlgItemKind::RadioButton:
      button = new QRadioButton(Text(item.text), parent);
      break;
    case DlgItemKind::ComboBox:
      widget = new QComboBox(parent);
      break;
    case DlgItemKind::ListBox:
      widget = new QListWidget(parent);
      break;
    case DlgItemKind::GroupBox:
      widget = new QGroupBox(Text(item.text), parent);
      break;
  }
  if (button) {
    widget = button;
    UINT id = item.id;
    connect(button, &QAbstractButton::clicked, this, [dialog, id] { dialog->OnCommand(id); });
  }
  widget->setObjectName(QString::number(item.id));
  // A combo box's template height holds its drop-down list; the closed box is one line.
  int height = item.kind == DlgItemKind::ComboBox ? widget->sizeHint().height() : rect.cy;
  widget->setGeometry(rect.x, rect.y, rect.cx, height);
  if (item.kind == DlgItemKind::GroupBox) widget->lower();  // behind the controls it frames
  widget->show();
  return std::make_unique<TextControl>(widget);
}

void QtWindowSystem::EndModal(CDialog* dialog, int result) {
  auto d = dialogs_.find(dialog);
  if (d != dialogs_.end()) static_cast<QDialog*>(d->second)->done(result);
}
