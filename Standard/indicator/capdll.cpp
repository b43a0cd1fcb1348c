#include "indicator/capdll.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/doclist.h"
#include "app/logger.h"
#include "app/tessmark_app.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/at_rest.h"
#include "platform/core/clock.h"
#include "platform/core/messagebox.h"
#include "platform/module/plugin_note.h"
#include "plugin_common/plugin_interface.h"

namespace {

// A name that could reach outside the plug-in folder is refused like a library
// that does not load: the configured name must not choose an arbitrary library.
bool LeavesPluginFolder(const CString& name) {
  return name.Find('/') >= 0 || name.Find("..") >= 0;
}

// Says `text` in the indicator's window and in the program's log. Once the
// window is gone the window's own path writes the line to the log instead.
void SayForBinding(int instance, const CString& text) {
  CTessmarkDoc* doc = FindDocByIndex(instance);
  if (doc != nullptr && doc->GetFirstView() != nullptr) LogMessage(text);
  SayInIndicatorWindow(instance, text);
}

}  // namespace

CCapDll::CCapDll(const char* name, int instance) : Instance(instance), Name(name) {
  Name.Replace(' ', '_');
  Module = LoadDll(Name);
  guard_ = PluginGuard::Join(Module, this);
}

CCapDll::~CCapDll() {
  guard_->Leave(this);
  FreeDll();
}

int CCapDll::RunningCalls() const {
  return LibraryCallsRunning(Module);
}

CString CCapDll::LibraryPath(const char* name) {
  CString path;
  path.Format("%sCapDLLs/Tarvex_%s.so", ProgramFolder.c_str(), name);
  return path;
}

HMODULE CCapDll::LoadDll(const char* name) {
  const CString path = LibraryPath(name);
  HMODULE module = nullptr;
  CString reason = "the name must not leave the CapDLLs folder";
  if (!LeavesPluginFolder(name)) {
    module = LoadLibraryA(path);
    if (module == nullptr) reason = LibraryLoadError();
  }
  if (module == nullptr) {
    CString text;
    text.Format("Error loading DLL [%s]\r\n", path.c_str());
    // The loader's own reason says whether the file is missing or broken.
    text += reason;
    ShowMessageBox(text, "Tarvex", MB_OK | MB_ICONEXCLAMATION);
  }
  return module;
}

void CCapDll::FreeDll() {
  if (Module != nullptr) FreeLibrary(Module);
  Module = nullptr;
}

template <class Proc>
Proc CCapDll::Export(const char* export_name) const {
  return reinterpret_cast<Proc>(GetProcAddress(Module, export_name));
}

template <class Call>
int CCapDll::Counted(Call call, std::optional<std::time_t> taken) {
  const LibraryCallScope running(Module);
  const TakenTimeScope time(taken);
  return call();
}

void CCapDll::Retire(bool deinit) {
  retired_ = true;
  deinit_at_retire_ = deinit;
  // While a call into the library runs, the outermost one finishes the
  // retirement when it returns.
  const std::shared_ptr<PluginGuard> guard = guard_;
  guard->Settle();
}

bool CCapDll::HasWaiting() const {
  return !waiting_.Empty() || weights_not_queued_ > 0;
}

void CCapDll::DeliverWaiting() {
  // Whatever a delivery's own box delivers joins the end of the queue.
  while (!waiting_.Empty()) {
    Deliver(waiting_.Front());
    waiting_.Pop();
  }
  if (weights_not_queued_ > 0) {
    CString text;
    text.Format("The output plug-in was busy: %d weights were not written.", weights_not_queued_);
    weights_not_queued_ = 0;
    SayForBinding(Instance, text);
  }
}

void CCapDll::End() {
  if (deinit_at_retire_) {
    auto proc = Export<plugin::DeInitProc>(plugin::DeInitName);
    try {
      if (proc) Counted([&] { return proc(Instance); });
    } catch (...) {
      // The library goes all the same; what DeInit threw has no one to reach.
      SayForBinding(Instance, "The output plug-in failed to end its output.");
    }
  }
  delete this;
}

void CCapDll::Deliver(OutputQueue::Write& write) {
  try {
    switch (write.kind) {
      case OutputQueue::Kind::Ticket: {
        const char* fields[OutputQueue::kFields];
        for (int i = 0; i < write.count; ++i) {
          const auto k = static_cast<size_t>(i);
          fields[i] = write.present[k] ? write.fields[k].c_str() : nullptr;
        }
        if (CallWritePrt(fields, write.count, write.taken) && QueuedTicketFailed) {
          QueuedTicketFailed(this);
        }
        break;
      }
      case OutputQueue::Kind::Stable:
      case OutputQueue::Kind::Timed:
        CallWeight(write.kind, write.values, write.value_count, write.extra, write.taken);
        break;
    }
  } catch (const std::exception& e) {
    // No message handler waits for this write any more: the log says it.
    SayForBinding(Instance, CString("A waiting write of the output plug-in failed: ") + e.what());
  } catch (...) {
    SayForBinding(Instance, "A waiting write of the output plug-in failed.");
  }
}

void CCapDll::SayNotQueued(const char* const* fields, int count) {
  CString text;
  text.Format("The output plug-in is busy and %d writes wait for it: this ticket is not written:",
              waiting_.Size());
  for (int i = 0; fields != nullptr && i < count; ++i) {
    if (fields[i] == nullptr) continue;
    text += " [";
    text += fields[i];
    text += "]";
  }
  SayForBinding(Instance, text);
}

template <class Call>
int CCapDll::Outermost(Call call) {
  // What the plug-in throws is an object of its library, which Settle may
  // unload: it ends here, and its text travels on in one of the program's own.
  int result = 0;
  bool threw = false;
  std::string failure;
  try {
    result = call();
  } catch (const std::exception& e) {
    threw = true;
    failure = e.what();
  } catch (...) {
    threw = true;
    failure = "The output plug-in failed with an error of unknown kind.";
  }
  const std::shared_ptr<PluginGuard> guard = guard_;
  guard->Settle();
  if (threw) throw std::runtime_error(failure);
  return result;
}

template <class Proc, class... Args>
int CCapDll::CallExport(const char* export_name, Args... args) {
  auto proc = Export<Proc>(export_name);
  if (!proc) return 0;
  return Outermost([&] { return Counted([&] { return proc(Instance, args...); }); });
}

int CCapDll::Init(const char* target, const CCaptureSettings* settings, int visible) {
  return CallExport<plugin::InitProc>(plugin::InitName, target, settings, visible);
}

BOOL CCapDll::CallWritePrt(const char** fields, int count, std::time_t taken) {
  auto proc = Export<plugin::WritePrtProc>(plugin::WritePrtName);
  return proc && Counted([&] { return proc(Instance, fields, count); }, taken) != 0 ? TRUE : FALSE;
}

int CCapDll::CallWeight(OutputQueue::Kind kind, const double* values, int count, int extra,
                        std::time_t taken) {
  static_assert(std::is_same_v<plugin::WriteDblProc, plugin::WriteTimeDblProc>);
  const char* name =
      kind == OutputQueue::Kind::Stable ? plugin::WriteDblName : plugin::WriteTimeDblName;
  auto proc = Export<plugin::WriteDblProc>(name);
  return proc ? Counted([&] { return proc(Instance, values, count, extra); }, taken) : 0;
}

BOOL CCapDll::WritePrt(const char** fields, int count) {
  if (guard_->Busy()) {
    if (!waiting_.PushTicket(fields, count, CurrentTime())) SayNotQueued(fields, count);
    return FALSE;
  }
  // Taken now: what the plug-in writes of it keeps this time, also after a box
  // of its own that stays open for a while.
  const std::time_t taken = CurrentTime();
  return Outermost([&] { return CallWritePrt(fields, count, taken); });
}

BOOL CCapDll::WriteWeight(OutputQueue::Kind kind, const double* values, int count, int extra) {
  if (guard_->Busy()) {
    if (!waiting_.PushWeight(kind, values, count, extra, CurrentTime())) ++weights_not_queued_;
    return FALSE;
  }
  const std::time_t taken = CurrentTime();
  return Outermost([&] { return CallWeight(kind, values, count, extra, taken); }) != 0 ? TRUE
                                                                                       : FALSE;
}

BOOL CCapDll::WriteDbl(const double* values, int count, int extra) {
  return WriteWeight(OutputQueue::Kind::Stable, values, count, extra);
}

BOOL CCapDll::WriteTimeDbl(const double* values, int count, int extra) {
  return WriteWeight(OutputQueue::Kind::Timed, values, count, extra);
}
