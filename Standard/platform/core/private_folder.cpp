#include "private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "system_error.h"

std::string PrivateRuntimeFolder(const char* prefix, std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : "/tmp";
  if (folder.back() != '/') folder += '/';
  folder += std::string(prefix) + "-" + std::to_string(getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + ErrnoText(errno).str();
    return {};
  }
  // In a shared /tmp the name may have been taken by someone else first; a
  // link is judged as itself, never by what it points at.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    *error = "cannot read " + folder + ": " + ErrnoText(errno).str();
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    *error = folder + " is not a private folder of this user";
    return {};
  }
  return folder + "/";
}
