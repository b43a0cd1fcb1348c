// Shared by the settings loaders' fuzz targets: a private folder that stands in for
// the data folder, the input written to a file in it, message boxes answered at once.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/tessmark_app.h"
#include "platform/core/messagebox.h"

namespace fuzz_settings {

inline const std::string& Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/tarvex-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    std::string f = std::string(tmpl) + "/";
    static std::string to_remove = tmpl;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(to_remove, ec);
    });
    DataFolder = f.c_str();
    SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
    return f;
  }();
  return folder;
}

inline void WriteInput(const std::string& path, const std::uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

}  // namespace fuzz_settings
