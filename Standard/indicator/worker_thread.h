// A worker thread of a document (the ping thread, the watch thread) and what
// it shares with the document: the thread, the event that tells it to stop,
// and its only way back, posting a command to the document's view. Thread and
// document each hold a share, so the record outlives whichever goes first; the
// document cuts the link before it goes, so a thread still finishing posts
// nowhere instead of into a freed document.
#pragma once

#include <memory>
#include <mutex>

#include "../platform/core/wintypes.h"
#include "../platform/sync/thread.h"

class CTessmarkDoc;

class WorkerLink {
 public:
  explicit WorkerLink(CTessmarkDoc* doc) : doc_(doc) {}

  // Posts WM_COMMAND `id` (lParam 0) to the document's first view; FALSE once cut
  // or when the document has no view.
  BOOL PostCommand(UINT id);
  // After this returns no post is under way and none will be made.
  void Cut();

 private:
  std::mutex mutex_;
  CTessmarkDoc* doc_;
};

struct WorkerThreadState {
  explicit WorkerThreadState(CTessmarkDoc* doc) : Link(doc) {}
  virtual ~WorkerThreadState();
  WorkerThreadState(const WorkerThreadState&) = delete;
  WorkerThreadState& operator=(const WorkerThreadState&) = delete;

  // Creates the stop event (manual reset, not set) and the thread, which gets
  // `self` as its share (a std::shared_ptr<State>* that it must delete).
  // FALSE when either cannot be created.
  template <typename State>
  static BOOL Start(const std::shared_ptr<State>& self, LPTHREAD_START_ROUTINE proc, DWORD flags);
  // Sets the stop event, lets a suspended thread run, waits up to `wait_ms` for
  // it to end, and cuts the link.
  void Stop(DWORD wait_ms);

  WorkerLink Link;
  HANDLE Thread = nullptr;
  HANDLE StopEvent = nullptr;

 private:
  BOOL CreateStopEvent();
};

template <typename State>
BOOL WorkerThreadState::Start(const std::shared_ptr<State>& self, LPTHREAD_START_ROUTINE proc,
                              DWORD flags) {
  if (!self->CreateStopEvent()) return FALSE;
  auto* share = new std::shared_ptr<State>(self);
  self->Thread = CreateThread(nullptr, 0, proc, share, flags, nullptr);
  if (!self->Thread) delete share;
  return self->Thread ? TRUE : FALSE;
}
