#include "messagebox.h"

#include <cstdio>
#include <mutex>

#include "../../resources/string_table.h"
#include "../module/program_entry.h"
#include "modal_loop.h"

namespace {

std::mutex& BoxMutex() {
  static std::mutex m;
  return m;
}
MessageBoxHandler& Presenter() {
  static MessageBoxHandler p;
  return p;
}
MessageBoxHandler& Hook() {
  static MessageBoxHandler h;
  return h;
}

int DefaultAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxHandler presenter) {
  std::lock_guard lock(BoxMutex());
  Presenter() = std::move(presenter);
}

MessageBoxHandler SetMessageBoxHook(MessageBoxHandler hook) {
  std::lock_guard lock(BoxMutex());
  auto old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

namespace {

// This module's own box: its hook, else its presenter, else standard error.
// `ask_program`: a module without either (a plug-in) hands the box to the program.
int ShowBoxHere(const char* text, const char* caption, UINT type, bool ask_program) {
  MessageBoxCall call{CString(text), CString(caption), type};
  MessageBoxHandler handler;
  {
    std::lock_guard lock(BoxMutex());
    handler = Hook() ? Hook() : Presenter();
  }
  if (handler) {
    const ModalLoopScope box_loop;
    return handler(call);
  }
  if (ask_program) {
    if (auto* program_box =
            LoadingProgramEntry("TarvexProgramMessageBox", &TarvexProgramMessageBox)) {
      return program_box(call.text, call.caption, type);
    }
  }
  std::fprintf(stderr, "[%s] %s\n", call.caption.c_str(), call.text.c_str());
  return DefaultAnswer(type);
}

}  // namespace

extern "C" int TarvexProgramMessageBox(const char* text, const char* caption, unsigned type) {
  return ShowBoxHere(text, caption, type, false);
}

int ShowMessageBox(const char* text, const char* caption, UINT type) {
  return ShowBoxHere(text, caption, type, true);
}

int AfxMessageBox(const char* text, UINT type, UINT) {
  return ShowMessageBox(text, LoadStringResource(57344), type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
  return AfxMessageBox(LoadStringResource(string_id), type, help_id);
}
