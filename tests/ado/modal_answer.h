// Answers the next modal dialog of this process as soon as it is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace tarvex::test {

// `answer` runs on the dialog that is modal once the event loop turns next;
// call it just before the code that opens the dialog.
inline void AnswerNextModal(std::function<void(QDialog*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no modal dialog is up";
    answer(dialog);
  });
}

template <class W>
W* Child(QWidget* dialog, const char* name) {
  W* widget = dialog->findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

}  // namespace tarvex::test
