// A temporary data folder that the program's DataFolder points at while alive.
#pragma once

#include "app/tessmark_app.h"
#include "support/temp_dir.h"

namespace tarvex::test {

class ScopedDataFolder {
 public:
  ScopedDataFolder() : previous_(DataFolder) { DataFolder = dir_.folder().c_str(); }
  ~ScopedDataFolder() { DataFolder = previous_; }
  ScopedDataFolder(const ScopedDataFolder&) = delete;
  ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

  const TempDir& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
  CString previous_;
};

}  // namespace tarvex::test
