// A plug-in of the build tree loaded through the platform loader, with its six
// exports at hand (NULL where the library has none).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/module/library.h"
#include "plugin_common/plugin_interface.h"

namespace tarvex::test {

inline std::string PluginPath(const std::string& name) {
  return std::string(TARVEX_TEST_PROGRAM_DIR) + "CapDLLs/Tarvex_" + name + ".so";
}

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& name) : PluginLibrary(File{PluginPath(name)}) {}
  // A plug-in's module file of the test's own, wherever it stands.
  struct File {
    std::string path;
  };
  explicit PluginLibrary(const File& file) : module_(LoadLibraryA(file.path.c_str())) {
    EXPECT_NE(module_, nullptr) << LibraryLoadError().c_str();
    Init = Find<plugin::InitProc>(plugin::InitName);
    DeInit = Find<plugin::DeInitProc>(plugin::DeInitName);
    SetVisibleInst = Find<plugin::SetVisibleInstProc>(plugin::SetVisibleInstName);
    WriteDbl = Find<plugin::WriteDblProc>(plugin::WriteDblName);
    WriteTimeDbl = Find<plugin::WriteTimeDblProc>(plugin::WriteTimeDblName);
    WritePrt = Find<plugin::WritePrtProc>(plugin::WritePrtName);
  }
  ~PluginLibrary() {
    if (module_) FreeLibrary(module_);
  }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  HMODULE module() const { return module_; }
  bool Has(const char* symbol) const { return GetProcAddress(module_, symbol) != nullptr; }

  plugin::InitProc Init = nullptr;
  plugin::DeInitProc DeInit = nullptr;
  plugin::SetVisibleInstProc SetVisibleInst = nullptr;
  plugin::WriteDblProc WriteDbl = nullptr;
  plugin::WriteTimeDblProc WriteTimeDbl = nullptr;
  plugin::WritePrtProc WritePrt = nullptr;

 private:
  template <class Proc>
  Proc Find(const char* name) {
    return reinterpret_cast<Proc>(GetProcAddress(module_, name));
  }
  HMODULE module_;
};

}  // namespace tarvex::test
