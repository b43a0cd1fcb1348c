// The one road every modal message box takes. The window layer installs the
// presenter that shows real boxes; tests install a hook that records and answers.
#pragma once

#include <functional>

#include "cstring.h"
#include "wintypes.h"

class CWnd;

struct MessageBoxCall {
  CString text;
  CString caption;
  UINT type = MB_OK;  // buttons | icon, as passed
  UINT Buttons() const { return type & MB_TYPEMASK; }
  UINT Icon() const { return type & MB_ICONMASK; }
};

using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;

// The presenter shows the box (installed by the window layer at start-up).
void SetMessageBoxPresenter(MessageBoxHandler presenter);
// A hook takes precedence over the presenter; tests install one. Returns the previous hook.
MessageBoxHandler SetMessageBoxHook(MessageBoxHandler hook);

// The environment variable that says nobody sits at the display ("1"; unset, empty
// or "0": someone does). Then no box waits: a question takes the answer that
// changes nothing.
constexpr char kUnattendedVariable[] = "TARVEX_UNATTENDED";

// The answer of a box of `type` (buttons | icon) that nobody answered: IDNO,
// else IDCANCEL; IDOK for a box with OK alone.
int AnswerThatChangesNothing(UINT type);

// Shows a modal box and returns the button pressed (IDOK, IDYES, ...). Every box
// is also written to standard error on one line. Without a presenter or hook a
// plug-in's box goes to the program that loaded it. With no presenter, or while
// unattended, the box does not wait: a box with only OK returns IDOK, a question
// the answer that changes nothing (IDNO, else IDCANCEL), said on standard error.
int ShowMessageBox(const char* text, const char* caption, UINT type);

// The application-titled box: caption "Tarvex" (string 57344).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = 0);

// The program's box for the plug-ins it loads; exported by the program's executable
// (link option TARVEX_PROGRAM_EXPORTS in CMake).
extern "C" __attribute__((visibility("default"))) int TarvexProgramMessageBox(const char* text,
                                                                              const char* caption,
                                                                              unsigned type);
