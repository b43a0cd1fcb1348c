// Watched-file indicators: a worker thread waits for changes in the folder and
// tells the view; the scan, reading, deleting and parsing of each dropped file
// run on the user-interface thread.
#include <cerrno>
#include <memory>

#include "../platform/fs/change_notification.h"
#include "../platform/fs/exclusive_file.h"
#include "../platform/fs/find_file.h"
#include "app/tessmarkview.h"
#include "tessmarkdoc.h"
#include "worker_thread.h"

namespace {

// At most this many bytes of a file are one capture; the rest goes with the file.
constexpr int kMaxFileBytes = 511;
constexpr UINT kRetryMs = 200;
// The thread leaves its wait as soon as the quit event is set; the bound only
// keeps a close from hanging should it not.
constexpr DWORD kWatchStopWaitMs = 2000;
constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

}  // namespace

// The watch thread's own copy of what it needs; its stop event is the
// document's own quit event.
struct WatchThreadState : WorkerThreadState {
  using WorkerThreadState::WorkerThreadState;
  CString Folder;
};

namespace {

DWORD WatchFileThreadProc(void* param) {
  std::unique_ptr<std::shared_ptr<WatchThreadState>> share(
      static_cast<std::shared_ptr<WatchThreadState>*>(param));
  WatchThreadState& state = **share;
  HANDLE change = FindFirstChangeNotificationA(state.Folder, FALSE, kWatchFilter);
  if (!change) {
    state.Link.PostCommand(ID_WATCH_PATH_INVALID);
    return static_cast<DWORD>(-1);
  }
  // The change notification stands first, so it counts first when both are set.
  HANDLE handles[2] = {change, state.StopEvent};
  while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
    state.Link.PostCommand(ID_WATCH_FILE_CHANGED);
    FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  return 0;
}

}  // namespace

void CTessmarkDoc::StartFileWatch() {
  StopFileWatch();  // a second start replaces the first watch instead of adding one
  CString& path = Settings.WatchFile;
  const int slash = path.ReverseFind('/');
  if (slash > 0) WatchDir = path.Left(slash);
  if (path.Find('.') < 0) path += ".DAT";

  auto state = std::make_shared<WatchThreadState>(this);
  state->Folder = WatchDir;
  if (WorkerThreadState::Start(state, WatchFileThreadProc, 0)) WatchThread = std::move(state);
  UpdateTitle();
}

void CTessmarkDoc::StopFileWatch() {
  if (!WatchThread) return;
  std::shared_ptr<WatchThreadState> state = std::move(WatchThread);
  WatchThread = nullptr;
  state->Stop(kWatchStopWaitMs);
}

void CTessmarkDoc::ScanWatchDirectory() {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Settings.WatchFile, &found);
  std::set<std::string> refused;
  if (find) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const CString path = WatchDir + "/" + found.cFileName;
      // A link is never followed: it could bring any file of the machine into
      // the logs. It stays where it is.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RefuseWatchedFile(path, ELOOP, refused);
        continue;
      }
      // A pipe or device has no size and no end: never "empty, look again".
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        RefuseWatchedFile(path, kErrnoNotPlainFile, refused);
        continue;
      }
      const bool has_bytes = found.nFileSizeLow != 0 || found.nFileSizeHigh != 0;
      int error = 0;
      if (has_bytes && ReadWatchedFile(path, &error)) continue;
      // Empty, or its writer still holds it: look again shortly. A file that
      // cannot be read at all waits for the next change in the folder instead.
      if (!has_bytes || error == EAGAIN)
        SetViewTimer(TIMER_WATCH_RETRY, kRetryMs);
      else
        RefuseWatchedFile(path, error, refused);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // A file refused before and gone, or taken, since is said again should it return.
  WatchRefused = std::move(refused);
}

void CTessmarkDoc::RefuseWatchedFile(const CString& path, int error,
                                     std::set<std::string>& refused) {
  refused.insert(path.str());
  if (WatchRefused.count(path.str())) return;
  auto* view = static_cast<CTessmarkView*>(GetFirstView());
  if (!view) return;
  CString line;
  if (error == ELOOP)
    line.Format("Error - Link left in the folder, only plain files are read [%s]\r\n",
                path.c_str());
  else
    line.Format("Error - Cannot read [%s] %s\r\n", path.c_str(), ErrnoText(error).c_str());
  view->LogCtrl.AddLine(line, 1);
}

BOOL CTessmarkDoc::ReadWatchedFile(const char* path, int* error) {
  ExclusiveReadFile file;
  if (!file.Open(path, error)) return FALSE;
  BYTE bytes[kMaxFileBytes];
  const int count = file.Read(bytes, kMaxFileBytes);
  const int read_error = errno;
  file.Close();
  // A file that could not be read stays where it is, to be tried again.
  if (count < 0) {
    if (error) *error = read_error;
    return FALSE;
  }
  DeleteFileA(path);
  // The same hand-over as a timed-out capture: the direct call takes it.
  PutDirectCapture(bytes, count, count);
  CommReceivePrt(count);
  return TRUE;
}
