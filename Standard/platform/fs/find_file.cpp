#include "find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct FindHandle {
  DIR* dir = nullptr;
  std::string pattern;
};

bool Fill(FindHandle& h, WIN32_FIND_DATAA* found) {
  while (dirent* entry = ::readdir(h.dir)) {
    size_t len = std::strlen(entry->d_name);
    if (len >= sizeof found->cFileName) continue;
    if (!MatchesFilePattern(h.pattern.c_str(), entry->d_name)) continue;
    struct stat st {};
    // An entry removed between listing and looking is simply not found.
    if (::fstatat(::dirfd(h.dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    found->dwFileAttributes = S_ISDIR(st.st_mode)   ? FILE_ATTRIBUTE_DIRECTORY
                              : S_ISLNK(st.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT
                              : S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL
                                                    : FILE_ATTRIBUTE_DEVICE;
    const auto size = static_cast<unsigned long long>(st.st_size);
    found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    found->nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(found->cFileName, entry->d_name, len + 1);
    return true;
  }
  return false;
}

}  // namespace

bool MatchesFilePattern(const char* pattern, const char* name) {
  // Iterative match with one back-track point: the last '*' seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

HANDLE FindFirstFileA(const char* path, WIN32_FIND_DATAA* found) {
  if (!path || !found) return nullptr;
  std::string full(path);
  size_t slash = full.rfind('/');
  std::string folder = slash == std::string::npos ? "." : full.substr(0, slash == 0 ? 1 : slash);
  auto* h = new FindHandle;
  h->pattern = slash == std::string::npos ? full : full.substr(slash + 1);
  h->dir = ::opendir(folder.c_str());
  if (!h->dir || h->pattern.empty() || !Fill(*h, found)) {
    FindClose(h);
    return nullptr;
  }
  return h;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* found) {
  auto* h = static_cast<FindHandle*>(find);
  return h && found && Fill(*h, found) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE find) {
  auto* h = static_cast<FindHandle*>(find);
  if (!h) return FALSE;
  if (h->dir) ::closedir(h->dir);
  delete h;
  return TRUE;
}

BOOL DeleteFileA(const char* path) {
  return path && ::unlink(path) == 0 ? TRUE : FALSE;
}
