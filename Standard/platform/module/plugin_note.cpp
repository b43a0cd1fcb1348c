#include "plugin_note.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "program_entry.h"

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

PluginNoteHandler& Handler() {
  static PluginNoteHandler handler;
  return handler;
}

// This module's own handler; `ask_program`: a module without one (a plug-in)
// hands the line to the program.
void SayHere(int instance, const char* text, bool ask_program) {
  PluginNoteHandler handler;
  {
    std::lock_guard lock(HandlerLock());
    handler = Handler();
  }
  if (handler) {
    handler(instance, text);
    return;
  }
  if (ask_program) {
    if (auto* program_note =
            LoadingProgramEntry("TarvexProgramPluginNote", &TarvexProgramPluginNote)) {
      program_note(instance, text);
      return;
    }
  }
  std::fprintf(stderr, "Tarvex indicator %d: %s\n", instance + 1, text);
}

}  // namespace

PluginNoteHandler SetPluginNoteHandler(PluginNoteHandler handler) {
  std::lock_guard lock(HandlerLock());
  return std::exchange(Handler(), std::move(handler));
}

void SayInIndicatorWindow(int instance, const char* text) {
  SayHere(instance, text, true);
}

extern "C" void TarvexProgramPluginNote(int instance, const char* text) {
  SayHere(instance, text, false);
}
