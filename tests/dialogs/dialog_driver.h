// Drives a running modal dialog as a user would: texts typed, entries and tabs
// chosen, buttons clicked; and saves a picture of it for the test output.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/window/dialog.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace tarvex::test {

// Runs `act` on the dialog once it is up (and on nested ones it opens), then lets
// DoModal go on. `act` must end the dialog.
inline INT_PTR RunDialog(CDialog& dialog, const std::function<void(QDialog*)>& act) {
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
  return dialog.DoModal();
}

// Schedules `act` for the next modal dialog that opens (a dialog opened by a button).
inline void OnNextDialog(const std::function<void(QDialog*)>& act) {
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
}

template <class W = QWidget>
W* Control(QDialog* box, UINT id) {
  auto* w = box->findChild<W*>(QString::number(id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

inline void Type(QDialog* box, UINT id, const char* text) {
  if (auto* edit = box->findChild<QLineEdit*>(QString::number(id))) {
    edit->setText(QString::fromLatin1(text));
  } else if (auto* combo = Control<QComboBox>(box, id)) {
    combo->setEditText(QString::fromLatin1(text));
  }
}

inline std::string Text(QDialog* box, UINT id) {
  if (auto* edit = box->findChild<QLineEdit*>(QString::number(id)))
    return edit->text().toStdString();
  if (auto* combo = box->findChild<QComboBox*>(QString::number(id)))
    return combo->currentText().toStdString();
  ADD_FAILURE() << "no text control " << id;
  return {};
}

inline void Click(QDialog* box, UINT id) {
  if (auto* b = Control<QAbstractButton>(box, id)) b->click();
}

inline bool Checked(QDialog* box, UINT id) {
  auto* b = Control<QAbstractButton>(box, id);
  return b && b->isChecked();
}

inline bool Enabled(QDialog* box, UINT id) {
  auto* w = Control(box, id);
  return w && w->isEnabled();
}

inline bool Shown(QDialog* box, UINT id) {
  auto* w = Control(box, id);
  return w && !w->isHidden();
}

// Chooses list entry `index` as the user does (the dialog hears of it).
inline void Choose(QDialog* box, UINT id, int index) {
  if (auto* combo = Control<QComboBox>(box, id)) combo->setCurrentIndex(index);
}

inline void ChooseText(QDialog* box, UINT id, const char* text) {
  if (auto* combo = Control<QComboBox>(box, id)) {
    int i = combo->findText(QString::fromLatin1(text), Qt::MatchExactly);
    ASSERT_GE(i, 0) << text;
    combo->setCurrentIndex(i);
  }
}

inline int Chosen(QDialog* box, UINT id) {
  auto* combo = Control<QComboBox>(box, id);
  return combo ? combo->currentIndex() : -2;
}

inline std::vector<std::string> Entries(QDialog* box, UINT id) {
  std::vector<std::string> out;
  if (auto* combo = Control<QComboBox>(box, id)) {
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  }
  return out;
}

inline void SelectTab(QDialog* box, UINT id, int index) {
  if (auto* tabs = Control<QTabBar>(box, id)) tabs->setCurrentIndex(index);
}

// The shown labels, check boxes and buttons whose text does not fit their place,
// each as "id: text"; and the tab strips with a tab outside the strip or a label
// wider than its tab.
std::vector<std::string> ClippedTexts(QDialog* box);

// The picture of the dialog, saved as build/test-output/<name> when it runs on X;
// on every platform, first a check that no text of it is clipped (ClippedTexts).
void SaveDialogPicture(QDialog* box, const std::string& name);

// What the settings classes themselves write for a record.
std::vector<unsigned char> StoredBytes(const SerializeFn& serialize);

}  // namespace tarvex::test
