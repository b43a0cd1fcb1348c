#include "office_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "office_windows.h"

namespace {

// Loaded once and kept: the office bridge runs threads inside the module.
std::atomic<const OfficeModule*> loaded{nullptr};

// Where the module may stand: beside the program part this code is linked
// into (a plug-in in CapDLLs/), or in CapDLLs/ beside it (a program); the part
// as it was named, then with its links resolved.
std::vector<std::string> ModuleCandidates() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadOfficeModule), &info) == 0 || !info.dli_fname) return {};
  std::vector<std::string> candidates;
  std::string named = info.dli_fname;
  std::string resolved = named;
  if (char* real = realpath(named.c_str(), nullptr)) {
    resolved = real;
    free(real);
  }
  for (const std::string& part : {named, resolved}) {
    auto slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : part.substr(0, slash + 1);
    candidates.push_back(folder + kOfficeModuleFile);
    candidates.push_back(folder + "CapDLLs/" + kOfficeModuleFile);
  }
  return candidates;
}

// Whether `library` stands in a folder of LD_LIBRARY_PATH, which the loader
// searches before any search path a module names.
bool OnLibraryPath(const std::string& library) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (true) {
    const auto colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + library).c_str(), F_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The office's bridge libraries find their companions (libreglo.so and others)
// only when loaded from the office's own folder, which is on no search path.
// Loaded from there first, they meet the module's needs by name, so the
// module needs no search path of its own; one that LD_LIBRARY_PATH names is
// left to the loader, which takes it from there first. One that fails to load
// here is left for the module's own load to name.
void LoadOfficeLibraries() {
  static constexpr const char* kLibraries[] = {"libuno_sal.so.3", "libuno_salhelpergcc3.so.3",
                                               "libuno_cppu.so.3", "libuno_cppuhelpergcc3.so.3"};
  for (const char* library : kLibraries) {
    if (OnLibraryPath(library)) continue;
    dlopen((std::string(TARVEX_OFFICE_LIBRARY_FOLDER) + library).c_str(),
           RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
}

// Only a module already loaded answers: asking about windows starts nothing.
const OfficeModule* Loaded() {
  return loaded.load(std::memory_order_acquire);
}

}  // namespace

const OfficeModule* LoadOfficeModule(CString* why) {
  if (const OfficeModule* module = Loaded()) return module;
  static std::mutex loading;
  std::lock_guard lock(loading);
  if (const OfficeModule* module = Loaded()) return module;
  LoadOfficeLibraries();
  const std::vector<std::string> candidates = ModuleCandidates();
  CString reason = "the office module " + CString(kOfficeModuleFile) + " is missing";
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), F_OK) != 0) continue;
    // The first module found decides: its loader's error names the office
    // library that is missing.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* error = dlerror();
      reason = error ? error : candidate.c_str();
      break;
    }
    auto entry = reinterpret_cast<OfficeModuleProc>(dlsym(handle, kOfficeModuleExport));
    const OfficeModule* module = entry ? entry() : nullptr;
    if (!module) {
      reason = candidate.c_str() + CString(" is not the office module");
      break;
    }
    loaded.store(module, std::memory_order_release);
    return module;
  }
  if (why) *why = reason;
  return nullptr;
}

HWND FindWindowA(const char* class_name, const char* title) {
  const OfficeModule* module = Loaded();
  return module ? module->find_window(class_name, title) : nullptr;
}

BOOL IsWindow(HWND wnd) {
  const OfficeModule* module = Loaded();
  return module ? module->is_window(wnd) : FALSE;
}

DWORD GetWindowThreadProcessId(HWND wnd, DWORD* process_id) {
  const OfficeModule* module = Loaded();
  if (module) return module->window_process(wnd, process_id);
  if (process_id) *process_id = 0;
  return 0;
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  const OfficeModule* module = Loaded();
  return module ? module->post_message(wnd, msg, wp, lp) : FALSE;
}

size_t KnownOfficeWindows() {
  const OfficeModule* module = Loaded();
  return module ? module->known_windows() : 0;
}
