// The guard over one loaded plug-in library: its calls run one at a time, and
// a binding of it ends only when no call runs.
//
// A plug-in call can show a message box, whose loop delivers further tickets
// and weights, timers and the documents' own releases. What a call works on
// belongs to the library, not to a binding: every indicator that names the
// plug-in has a binding of its own, the loader hands them all the one library,
// and its table of instance records is shared. So every binding of a library
// shares its guard: while a call through any of them runs, a write through
// another waits in that binding's queue, and a binding let go ends (DeInit,
// unloading) once the outermost call has returned and what waited went.
#pragma once

#include <memory>
#include <vector>

#include "platform/module/library.h"

class CCapDll;

class PluginGuard : public std::enable_shared_from_this<PluginGuard> {
 public:
  // The guard of `module` (the one every binding of that library shares), with
  // `binding` under it until Leave.
  static std::shared_ptr<PluginGuard> Join(HMODULE module, CCapDll* binding);
  void Leave(CCapDll* binding);
  ~PluginGuard();
  PluginGuard(const PluginGuard&) = delete;
  PluginGuard& operator=(const PluginGuard&) = delete;

  // TRUE while a call into the library runs or what waited is being handed
  // to it: a write then waits its turn.
  bool Busy() const;
  // Once no call into the library runs: has each binding hand its waiting
  // writes to the library, then ends the bindings let go (DeInit, unloading).
  // Any binding may be gone on return.
  void Settle();

 private:
  explicit PluginGuard(HMODULE module) : module_(module) {}
  CCapDll* First(bool (*wanted)(const CCapDll&)) const;

  HMODULE module_;
  std::vector<CCapDll*> members_;
  bool settling_ = false;
};
