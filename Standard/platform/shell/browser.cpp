#include "browser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "../core/child_start.h"

struct HKEY__ {
  std::string value;
};

namespace {

constexpr char kWebPageKey[] = ".htm";
constexpr char kOpenCommandSuffix[] = "\\shell\\open\\command";
constexpr char kBrowserVariableClass[] = "BROWSER";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string> SplitList(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == sep) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The folders of the XDG base directories: the user's own first.
std::vector<std::string> XdgFolders(const char* home_var, const char* home_default,
                                    const char* dirs_var, const char* dirs_default) {
  std::vector<std::string> folders;
  std::string home = Env(home_var);
  if (home.empty() && !Env("HOME").empty()) home = WithSlash(Env("HOME")) + home_default;
  if (!home.empty()) folders.push_back(WithSlash(home));
  std::string dirs = Env(dirs_var);
  for (const std::string& d : SplitList(dirs.empty() ? dirs_default : dirs, ':'))
    folders.push_back(WithSlash(d));
  return folders;
}

std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  for (const std::string& d : XdgFolders("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS",
                                         "/usr/local/share/:/usr/share/"))
    folders.push_back(d + "applications/");
  return folders;
}

// mimeapps.list files in the order the desktop consults them: the current
// desktop's own list before the common one, configuration before data folders.
std::vector<std::string> MimeAppsLists() {
  std::vector<std::string> desktops;
  for (std::string d : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) {
    for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    desktops.push_back(d);
  }
  std::vector<std::string> folders =
      XdgFolders("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg");
  for (const std::string& d : ApplicationFolders()) folders.push_back(d);
  std::vector<std::string> lists;
  for (const std::string& folder : folders) {
    for (const std::string& d : desktops) lists.push_back(folder + d + "-mimeapps.list");
    lists.push_back(folder + "mimeapps.list");
  }
  return lists;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The value of `key` in group `group` of a desktop-entry style file; false
// when the file, the group or the key is missing.
bool ReadEntryKey(const std::string& file, const char* group, const char* key, std::string& value) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == std::string("[") + group + "]";
      continue;
    }
    if (!in_group) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != key) continue;
    value = Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

// Desktop entry strings escape blanks, line ends and backslashes.
std::string UnescapeEntryString(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\', out += s[i];
        break;
    }
  }
  return out;
}

// The Exec line of the desktop entry `id`, looked up as the desktop does:
// "vendor-app.desktop" may also live as "vendor/app.desktop".
std::string DesktopEntryCommand(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos)
    return "";
  std::vector<std::string> names{id};
  if (auto dash = id.find('-'); dash != std::string::npos)
    names.push_back(id.substr(0, dash) + "/" + id.substr(dash + 1));
  for (const std::string& folder : ApplicationFolders()) {
    for (const std::string& name : names) {
      std::string exec;
      if (ReadEntryKey(folder + name, "Desktop Entry", "Exec", exec) && !exec.empty())
        return UnescapeEntryString(exec);
    }
  }
  return "";
}

std::string FirstBrowserVariableEntry() {
  std::vector<std::string> entries = SplitList(Env("BROWSER"), ':');
  return entries.empty() ? "" : entries.front();
}

std::string DefaultValueOf(const std::string& key) {
  if (key == kWebPageKey) return DefaultBrowserClass().str();
  const std::size_t suffix = std::strlen(kOpenCommandSuffix);
  if (key.size() > suffix && key.compare(key.size() - suffix, suffix, kOpenCommandSuffix) == 0)
    return BrowserClassCommand(key.substr(0, key.size() - suffix).c_str()).str();
  return "";
}

// Browsers run for as long as the user likes; a waiting thread reaps each one
// so that none is left as a zombie.
void ReapWhenDone(pid_t pid) {
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

CString DefaultBrowserClass() {
  const std::vector<std::string> lists = MimeAppsLists();
  for (const char* type : {"x-scheme-handler/http", "text/html"}) {
    for (const std::string& list : lists) {
      std::string entries;
      if (!ReadEntryKey(list, "Default Applications", type, entries)) continue;
      for (const std::string& id : SplitList(entries, ';'))
        if (!DesktopEntryCommand(id).empty()) return CString(id);
    }
  }
  if (!FirstBrowserVariableEntry().empty()) return kBrowserVariableClass;
  return "";
}

CString BrowserClassCommand(const char* browser_class) {
  if (!browser_class) return "";
  if (std::strcmp(browser_class, kBrowserVariableClass) == 0) return FirstBrowserVariableEntry();
  return DesktopEntryCommand(browser_class);
}

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_HANDLE;
  if (root != HKEY_CLASSES_ROOT) return ERROR_FILE_NOT_FOUND;
  std::string value = DefaultValueOf(sub_key ? sub_key : "");
  if (value.empty()) return ERROR_FILE_NOT_FOUND;
  *result = new HKEY__{std::move(value)};
  return ERROR_SUCCESS;
}

LONG RegQueryValueA(HKEY key, const char* sub_key, char* value, LONG* size) {
  if (!key || key == HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
  if (sub_key && *sub_key) return ERROR_FILE_NOT_FOUND;
  const LONG needed = static_cast<LONG>(key->value.size() + 1);
  if (!size) return ERROR_INVALID_HANDLE;
  if (!value || *size < needed) {
    *size = needed;
    return value ? ERROR_MORE_DATA : ERROR_SUCCESS;
  }
  std::memcpy(value, key->value.c_str(), static_cast<std::size_t>(needed));
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (!key || key == HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

std::vector<std::string> SplitCommandLine(const char* command_line) {
  std::vector<std::string> words;
  if (!command_line) return words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char* p = command_line; *p; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && p[1] && std::strchr("\"`$\\", p[1])) {
        word += *++p;
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '"') {
      quoted = in_word = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

UINT WinExec(const char* command_line, UINT) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty()) return 0;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Its own session, and the default signal mask and handlers, so the browser
  // outlives the program and is not stopped by a terminal's Ctrl+C.
  pid_t pid = 0;
  const int rc = StartChild(argv.data(), true, &pid);
  if (rc != 0) {
    switch (rc) {
      case ENOENT:
        return 2;  // no such program
      case ENOTDIR:
        return 3;  // no such path
      case ENOEXEC:
        return 11;  // not a program
      case EACCES:
        return 5;
      default:
        return 0;
    }
  }
  ReapWhenDone(pid);
  return 33;
}
