#include "private_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "system_error.h"

namespace {

// Makes `folder` with mode 0700 when missing; TRUE when it is then a real
// folder (no link) of this user that no one else may enter.
bool MakePrivate(const std::string& folder, std::string* error) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + ErrnoText(errno).str();
    return false;
  }
  // A link is judged as itself, never by what it points at.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    *error = "cannot read " + folder + ": " + ErrnoText(errno).str();
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    *error = folder + " is not a private folder of this user";
    return false;
  }
  return true;
}

// Makes the folders of `path` that are missing, each with mode 0700 (as the
// user's state folder is made); FALSE with *error when one cannot be made.
bool MakeFolders(const std::string& path, std::string* error) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot create " + part + ": " + ErrnoText(errno).str();
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// The user's home, from HOME or else the user database; empty when neither has one.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir == '/') {
    return found->pw_dir;
  }
  return {};
}

// The folder the private folders go in: the user's runtime folder, else a
// folder of the user's state folder, where no one else can make a name first
// as anyone on the machine can in the shared temp folder.
std::string BaseFolder(std::string* error) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  std::string state;
  if (const char* given = std::getenv("XDG_STATE_HOME"); given && *given == '/') {
    state = given;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) {
      *error = "neither XDG_RUNTIME_DIR nor a home folder is set for the lock and sockets";
      return {};
    }
    state = home + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  if (!MakeFolders(state, error)) return {};
  const std::string ours = state + "/tarvex";
  return MakePrivate(ours, error) ? ours : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder(const char* prefix, std::string* error) {
  std::string folder = BaseFolder(error);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  folder += std::string(prefix) + "-" + std::to_string(getuid());
  if (!MakePrivate(folder, error)) return {};
  return folder + "/";
}

bool SocketPathFits(const std::string& path, std::string* error) {
  constexpr std::size_t kMost = sizeof(sockaddr_un::sun_path) - 1;  // and its NUL
  if (path.size() <= kMost) return true;
  *error = "the socket path " + path + " is " + std::to_string(path.size()) +
           " bytes long, more than the " + std::to_string(kMost) +
           " a socket's path may have; set XDG_RUNTIME_DIR (or XDG_STATE_HOME) to a shorter folder";
  return false;
}
