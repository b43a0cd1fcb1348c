// The binding of one loaded output plug-in: its library and the instance number
// passed first to every export. Shared by the documents that write through it.
//
// A write that arrives while a call into the library runs (a plug-in's box
// delivers it) waits in the binding's queue and goes to the plug-in, in order,
// when the library's outermost call has returned; and the library is never
// unloaded under a running call (plugin_guard.h).
#pragma once

#include <ctime>
#include <memory>
#include <optional>

#include "indicator/output_queue.h"
#include "indicator/plugin_guard.h"
#include "platform/core/cstring.h"
#include "platform/module/library.h"
#include "settings/capturesettings.h"

class CCapDll {
 public:
  // A ticket that waited was refused by the plug-in (its WritePrt answered
  // non-zero); called on the user-interface thread once that call returned.
  using QueuedTicketFailure = void (*)(CCapDll* binding);

  // Loads "CapDLLs/Tarvex_<name>.so" of the program folder, blanks in the name
  // turned into "_"; a failure is shown in a message box and leaves Module NULL.
  CCapDll(const char* name, int instance);
  // Unloads at once: a binding documents hold goes through Retire instead.
  ~CCapDll();
  CCapDll(const CCapDll&) = delete;
  CCapDll& operator=(const CCapDll&) = delete;

  // Each call finds its export at the time of the call; without the library
  // or the export it does nothing and returns 0. Init has no turn to wait
  // for: its caller starts output only while RunningCalls() is 0.
  int Init(const char* target, const CCaptureSettings* settings, int visible);
  // TRUE when the plug-in answered non-zero. A write made while a call into
  // this library is still running waits its turn and answers FALSE; should the
  // plug-in refuse it later, QueuedTicketFailed is told.
  BOOL WritePrt(const char** fields, int count);
  BOOL WriteDbl(const double* values, int count, int extra);
  BOOL WriteTimeDbl(const double* values, int count, int extra);

  // The last document let the binding go: DeInit (unless `deinit` is FALSE),
  // then the library is unloaded and the binding deleted, at once or, while a
  // call into the library runs, when the outermost call has returned and the
  // writes still waiting went to the plug-in. The binding is not used after.
  void Retire(bool deinit = true);

  // Calls into the binding's library running now, through any binding (what
  // arrives meanwhile waits, so at most one).
  int RunningCalls() const;

  // The library's full path for a plug-in name as configured.
  static CString LibraryPath(const char* name);

  HMODULE Module = nullptr;
  int Instance = 0;
  // The documents holding the binding.
  int RefCount = 0;
  CString Name;
  QueuedTicketFailure QueuedTicketFailed = nullptr;

 private:
  HMODULE LoadDll(const char* name);
  void FreeDll();
  template <class Proc>
  Proc Export(const char* export_name) const;
  // Runs one export call counted as a call into the library. The plug-in's
  // taken time is `taken` during a write (when it waited, or when its call
  // began), now during any other call.
  template <class Call>
  int Counted(Call call, std::optional<std::time_t> taken = std::nullopt);
  friend class PluginGuard;
  // Writes wait for the library, or a notice of weights it had no place for.
  bool HasWaiting() const;
  // Hands what waited to the library, in order; what its own boxes let wait
  // meanwhile too.
  void DeliverWaiting();
  // Ends a retired binding: DeInit (unless Retire said not to), then the
  // library is unloaded and the binding deleted.
  void End();
  // Runs a call made from outside the binding, then settles the library's
  // guard: the binding may be gone on return. What the call throws leaves as a
  // std::runtime_error with its text.
  template <class Call>
  int Outermost(Call call);
  // Calls the export `export_name` with the binding's instance and `args` from
  // outside the binding; 0 when the library lacks it.
  template <class Proc, class... Args>
  int CallExport(const char* export_name, Args... args);
  void Deliver(OutputQueue::Write& write);
  BOOL CallWritePrt(const char** fields, int count, std::time_t taken);
  int CallWeight(OutputQueue::Kind kind, const double* values, int count, int extra,
                 std::time_t taken);
  BOOL WriteWeight(OutputQueue::Kind kind, const double* values, int count, int extra);
  // Says in the indicator's window and the program's log that a write found no place.
  void SayNotQueued(const char* const* fields, int count);

  std::shared_ptr<PluginGuard> guard_;
  bool retired_ = false;
  bool deinit_at_retire_ = true;
  OutputQueue waiting_;
  // Weights that found no place while the queue was full, said once when it empties.
  int weights_not_queued_ = 0;
};
