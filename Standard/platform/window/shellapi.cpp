#include "shellapi.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../core/child_start.h"
#include "../core/plain_file.h"
#include "../core/private_folder.h"
#include "../core/system_error.h"
#include "frame.h"
#include "winapp.h"

namespace {

ShellHost* Shell() {
  return dynamic_cast<ShellHost*>(GetWindowSystem());
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
  ShellHost* shell = Shell();
  return shell && data && shell->NotifyIcon(message, *data) ? TRUE : FALSE;
}

HICON LoadImageA(HINSTANCE, UINT resource_id, UINT type, int cx, int cy, UINT) {
  ShellHost* shell = Shell();
  return shell && type == IMAGE_ICON ? shell->LoadIconResource(resource_id, cx, cy) : nullptr;
}

BOOL DestroyIcon(HICON icon) {
  ShellHost* shell = Shell();
  if (!shell || !icon) return FALSE;
  shell->DestroyIcon(icon);
  return TRUE;
}

INT_PTR ShellExecuteA(HWND, const char* verb, const char* file, const char*, const char*, int) {
  if (!file || (verb && std::strcmp(verb, "open") != 0)) return 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(file), nullptr};
  pid_t opener = 0;
  if (StartChild(argv, false, &opener) != 0) {
    return 2;  // the original's "file not found": no opener could be started
  }
  // The opener runs on its own; a thread of its own collects it when it ends.
  std::thread([opener] {
    int status = 0;
    waitpid(opener, &status, 0);
  }).detach();
  return 42;  // above 32: started
}

CString InstanceFolder(CString* why) {
  std::string error;
  std::string folder = PrivateRuntimeFolder("tarvex", &error);
  if (folder.empty() && why) *why = error;
  return folder;
}

HANDLE CreateInstanceMutex(const char* name, BOOL* already_exists, CString* why) {
  if (already_exists) *already_exists = FALSE;
  CString reason;
  CString folder = InstanceFolder(&reason);
  if (folder.IsEmpty()) {
    if (why) *why = reason;
    return nullptr;
  }
  // The channel of a second start lives beside the lock.
  if (std::string too_long; !SocketPathFits((folder + name + ".sock").str(), &too_long)) {
    if (why) *why = too_long;
    return nullptr;
  }
  const CString path = folder + name + ".lock";
  // Not through a link, nor onto a pipe: only the lock file itself.
  int error = 0;
  int fd = OpenPlainFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &error);
  if (fd < 0) {
    if (why) *why = "cannot open " + path + ": " + ErrnoText(error);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      if (already_exists) *already_exists = TRUE;
    } else if (why) {
      *why = "cannot lock " + path + ": " + ErrnoText(error);
    }
    return nullptr;
  }
  // The descriptor is the handle; +1 keeps descriptor 0 from reading as null.
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1);
}

void CloseInstanceMutex(HANDLE mutex) {
  if (mutex) close(static_cast<int>(reinterpret_cast<intptr_t>(mutex) - 1));
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  // This program's only top-level window is the application's main window.
  CWinApp* app = AfxGetApp();
  if (!proc || !app || !app->m_pMainWnd) return TRUE;
  proc(app->m_pMainWnd, param);
  return TRUE;
}

BOOL SetForegroundWindow(HWND wnd) {
  if (!wnd) return FALSE;
  wnd->ShowWindow(SW_SHOW);
  return TRUE;
}

int GetWindowTextA(HWND wnd, char* buffer, int max) {
  if (!wnd || !buffer || max <= 0) return 0;
  CString text;
  wnd->GetWindowText(text);
  int n = text.GetLength() < max - 1 ? text.GetLength() : max - 1;
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}
