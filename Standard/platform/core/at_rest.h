// Whether the program may now do work that frees or ends what a handler further
// down the user-interface thread's stack may still use: documents (the
// indicators' restart), an office or a plug-in's module (the program checks),
// the whole program (a stop from outside). Such a handler is below whenever a
// message box or dialog runs its loop, which delivers messages from inside it,
// or a call into a loaded library runs, which may show one.
#pragma once

#include "../module/library.h"

// Held for the time a modal loop (a message box, a dialog) runs.
class ModalLoopScope {
 public:
  ModalLoopScope();
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// Held for the time a call into the library `module` runs.
class LibraryCallScope {
 public:
  explicit LibraryCallScope(HMODULE module);
  ~LibraryCallScope();
  LibraryCallScope(const LibraryCallScope&) = delete;
  LibraryCallScope& operator=(const LibraryCallScope&) = delete;

 private:
  HMODULE module_;
};

// The calls into `module` running now, one inside the other.
int LibraryCallsRunning(HMODULE module);

// TRUE when no message box or dialog runs its loop and no call into a library
// runs: nothing below the current handler can be using what such work frees.
bool ProgramAtRest();
