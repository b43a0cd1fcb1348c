#include "copy_file.h"

#include <filesystem>
#include <system_error>

BOOL CopyFileA(const char* existing, const char* new_name, BOOL fail_if_exists) {
  if (existing == nullptr || new_name == nullptr) return FALSE;
  std::error_code ec;
  const auto options = fail_if_exists ? std::filesystem::copy_options::none
                                      : std::filesystem::copy_options::overwrite_existing;
  return std::filesystem::copy_file(existing, new_name, options, ec) && !ec ? TRUE : FALSE;
}

BOOL PathFileExistsA(const char* path) {
  std::error_code ec;
  return path != nullptr && std::filesystem::exists(path, ec) ? TRUE : FALSE;
}
