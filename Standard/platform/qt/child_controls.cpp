// The child controls of a view: the log window as a read-only QTextEdit and
// the status line as a QLabel, each mirroring its toolkit-free model.
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <string>

#include "window_system.h"

namespace {

// The model breaks lines with "\r\n", "\n" or a lone "\r"; the widget with one
// character. Position `pos` of the model text in the widget's text:
long ShownPosition(const std::string& text, long pos) {
  long shown = 0;
  for (long i = 0; i < pos && i < static_cast<long>(text.size()); ++i) {
    if (text[static_cast<size_t>(i)] == '\r' && i + 1 < static_cast<long>(text.size()) &&
        text[static_cast<size_t>(i) + 1] == '\n') {
      continue;  // the pair shows as one break, counted at its '\n'
    }
    ++shown;
  }
  return shown;
}

QString Shown(std::string_view text) {
  QString out;
  out.reserve(static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      c = '\n';
    }
    out.append(QChar::fromLatin1(c));
  }
  return out;
}

void Place(QWidget* w, const ControlRect& r) {
  w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class RichEditHost : public ChildControlHost {
 public:
  explicit RichEditHost(QTextEdit* edit) : edit_(edit) {}
  void Replace(long start, long end, std::string_view text) override {
    if (!edit_) return;
    QTextCursor cursor(edit_->document());
    cursor.setPosition(static_cast<int>(ShownPosition(mirror_, start)));
    cursor.setPosition(static_cast<int>(ShownPosition(mirror_, end)), QTextCursor::KeepAnchor);
    cursor.insertText(Shown(text));
    mirror_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    // The control scrolls to follow what is appended.
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
  }
  void SetSel(long, long) override {}
  void SetText(std::string_view text) override {
    mirror_ = text;
    if (edit_) edit_->setPlainText(Shown(text));
  }
  void Move(const ControlRect& rect, bool) override {
    if (edit_) Place(edit_, rect);
  }
  void UseFixedPitchFont() override {
    if (edit_) edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  void Destroy() override {
    delete edit_.data();
    delete this;
  }

 private:
  QPointer<QTextEdit> edit_;
  std::string mirror_;
};

// A bordered static outlines its text: with no text (an indicator that has no
// connection to report) it leaves no empty box in its parent.
class StaticHost : public ChildControlHost {
 public:
  StaticHost(QLabel* label, bool bordered) : label_(label), bordered_(bordered) {}
  void Replace(long, long, std::string_view) override {}
  void SetSel(long, long) override {}
  void SetText(std::string_view text) override {
    if (!label_) return;
    label_->setText(Shown(text));
    if (bordered_)
      label_->setFrameStyle(text.empty() ? QFrame::NoFrame : QFrame::Box | QFrame::Plain);
  }
  void Move(const ControlRect& rect, bool) override {
    if (label_) Place(label_, rect);
  }
  void UseFixedPitchFont() override {
    if (label_) label_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  void Destroy() override {
    delete label_.data();
    delete this;
  }

 private:
  QPointer<QLabel> label_;
  bool bordered_;
};

}  // namespace

ChildControlHost* QtWindowSystem::CreateChildControl(CWnd* parent, ControlKind kind, DWORD style,
                                                     const ControlRect& rect, UINT,
                                                     std::string_view text) {
  QWidget* parent_widget = WidgetOf(parent);
  if (!parent_widget) return nullptr;
  QWidget* widget = nullptr;
  ChildControlHost* host = nullptr;
  if (kind == ControlKind::RichEdit) {
    auto* edit = new QTextEdit(parent_widget);
    // The log belongs to the program: typing into it would part it from its model.
    edit->setReadOnly(true);
    // The program writes every line through an edit; an undo record of each
    // would keep all that was ever logged, long after the line left the window.
    edit->setUndoRedoEnabled(false);
    edit->setLineWrapMode(style & ES_AUTOHSCROLL ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    widget = edit;
    host = new RichEditHost(edit);
  } else {
    auto* label = new QLabel(parent_widget);
    if (style & SS_CENTER) label->setAlignment(Qt::AlignCenter);
    widget = label;
    host = new StaticHost(label, (style & WS_BORDER) != 0);
  }
  if (auto* frame = qobject_cast<QFrame*>(widget); frame && (style & WS_BORDER)) {
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  }
  Place(widget, rect);
  // After the border: a static's text decides whether it shows one.
  host->SetText(text);
  widget->setVisible((style & WS_VISIBLE) != 0);
  return host;
}
