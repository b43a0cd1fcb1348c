#include "messagebox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "../../resources/string_table.h"
#include "../module/program_entry.h"
#include "at_rest.h"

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

const char* AnswerName(int answer) {
  switch (answer) {
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    case IDCANCEL:
      return "Cancel";
    default:
      return "OK";
  }
}

// Nobody sits at the display (a virtual one started for the program): a box
// must not wait for a click that never comes.
bool Unattended() {
  const char* value = std::getenv(kUnattendedVariable);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Every box is also written to standard error, so a box on a display nobody
// sees still says what it says: "[caption] text", its lines joined by " | ".
void WriteBoxLine(const MessageBoxCall& call) {
  CString text = call.text;
  text.Replace("\r\n", "\n");
  text.Replace("\r", "\n");
  text.Replace("\n", " | ");
  std::fprintf(stderr, "[%s] %s\n", call.caption.c_str(), text.c_str());
}

// The answer of a box nobody can answer, said when it was a question.
int AnswerForNobody(const MessageBoxCall& call) {
  const int answer = AnswerThatChangesNothing(call.type);
  if (call.Buttons() != MB_OK) {
    std::fprintf(stderr, "[%s] answered %s, which changes nothing: nobody is there to answer\n",
                 call.caption.c_str(), AnswerName(answer));
  }
  return answer;
}

}  // namespace

// An answer nobody gave may not delete, overwrite or end anything: a question
// takes the button that leaves things as they are (No, else Cancel), never the
// first one, which is the one that acts.
int AnswerThatChangesNothing(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
      return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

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

// This module's own box: its hook, else its presenter (unless unattended), else
// the box is nobody's. `ask_program`: a module without either (a plug-in) hands
// the box to the program, which writes it and decides.
int ShowBoxHere(const char* text, const char* caption, UINT type, bool ask_program) {
  MessageBoxCall call{CString(text), CString(caption), type};
  MessageBoxHandler hook;
  MessageBoxHandler presenter;
  {
    std::lock_guard lock(BoxMutex());
    hook = Hook();
    presenter = Presenter();
  }
  if (!hook && !presenter && ask_program) {
    if (auto* program_box =
            LoadingProgramEntry("TarvexProgramMessageBox", &TarvexProgramMessageBox)) {
      return program_box(call.text, call.caption, type);
    }
  }
  WriteBoxLine(call);
  if (hook) {
    const ModalLoopScope box_loop;
    return hook(call);
  }
  if (presenter && !Unattended()) {
    const ModalLoopScope box_loop;
    return presenter(call);
  }
  return AnswerForNobody(call);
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
