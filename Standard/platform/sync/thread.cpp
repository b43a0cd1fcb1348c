#include "thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "short_slice.h"

namespace {

class ThreadObject : public platform::KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE proc, void* param, bool suspended)
      : proc_(proc), param_(param), suspend_count_(suspended ? 1 : 0) {
    done_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~ThreadObject() override {
    if (done_fd_ >= 0) ::close(done_fd_);
  }
  bool ok() const { return done_fd_ >= 0; }
  int PollFd() const override { return done_fd_; }
  // Taken under the lock that the thread's end is recorded under, so a waiter
  // sees everything the thread did.
  bool TryTake() override {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  void Run();
  DWORD Resume() {
    std::lock_guard lock(mutex_);
    DWORD prev = suspend_count_;
    if (suspend_count_ > 0 && --suspend_count_ == 0) cv_.notify_all();
    return prev;
  }
  DWORD Suspend() {
    std::lock_guard lock(mutex_);
    return suspend_count_++;
  }
  void SuspendPoint() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return suspend_count_ == 0; });
  }
  DWORD ExitCode() {
    std::lock_guard lock(mutex_);
    return finished_ ? exit_code_ : STILL_ACTIVE;
  }

 private:
  LPTHREAD_START_ROUTINE proc_;
  void* param_;
  int done_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable cv_;
  DWORD suspend_count_;
  bool finished_ = false;
  DWORD exit_code_ = 0;
};

thread_local ThreadObject* current_thread = nullptr;

void ThreadObject::Run() {
  current_thread = this;
  AskForShortSlices();
  SuspendPoint();
  DWORD code = proc_(param_);
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    exit_code_ = code;
  }
  std::uint64_t one = 1;
  (void)!::write(done_fd_, &one, sizeof one);
  current_thread = nullptr;
  Release();  // the thread's own reference
}

ThreadObject* AsThread(HANDLE h) {
  return static_cast<ThreadObject*>(static_cast<platform::KernelObject*>(h));
}

}  // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE proc, void* param, DWORD flags,
                    DWORD* thread_id) {
  auto* t = new ThreadObject(proc, param, (flags & CREATE_SUSPENDED) != 0);
  if (!t->ok()) {
    t->Release();
    return nullptr;
  }
  t->AddRef();  // held by the running thread until it ends
  try {
    std::thread([t] { t->Run(); }).detach();
  } catch (...) {
    t->Release();
    t->Release();
    return nullptr;
  }
  static std::atomic<DWORD> next_id{1};
  if (thread_id) *thread_id = next_id++;
  return static_cast<platform::KernelObject*>(t);
}

DWORD ResumeThread(HANDLE thread) {
  return thread ? AsThread(thread)->Resume() : static_cast<DWORD>(-1);
}

DWORD SuspendThread(HANDLE thread) {
  return thread ? AsThread(thread)->Suspend() : static_cast<DWORD>(-1);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  if (!thread || !exit_code) return FALSE;
  *exit_code = AsThread(thread)->ExitCode();
  return TRUE;
}

void ThreadSuspendPoint() {
  if (current_thread) current_thread->SuspendPoint();
}

namespace {

struct WinThreadStart {
  AFX_THREADPROC proc;
  void* param;
  CWinThread* owner;
};

DWORD WinThreadEntry(void* p) {
  auto* start = static_cast<WinThreadStart*>(p);
  UINT code = start->proc(start->param);
  if (start->owner->m_bAutoDelete) delete start->owner;
  delete start;
  return code;
}

}  // namespace

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() {
  return ::ResumeThread(m_hThread);
}
DWORD CWinThread::SuspendThread() {
  return ::SuspendThread(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int, UINT, DWORD flags, void*) {
  auto* owner = new CWinThread;
  auto* start = new WinThreadStart{proc, param, owner};
  // Started suspended so m_hThread is set before the thread can delete its owner.
  owner->m_hThread = CreateThread(nullptr, 0, WinThreadEntry, start, CREATE_SUSPENDED, nullptr);
  if (!owner->m_hThread) {
    delete start;
    delete owner;
    return nullptr;
  }
  if (!(flags & CREATE_SUSPENDED)) owner->ResumeThread();
  return owner;
}
