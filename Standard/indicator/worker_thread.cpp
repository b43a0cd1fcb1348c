/*
 * Carries out the record shared between a worker thread and its document. Both the link's post and
 * its cut take the mutex, and Stop signals the thread, resumes it, waits for it, and only then
 * cuts.
 */
#include "worker_thread.h"

#include "../platform/sync/event.h"
#include "tessmarkdoc.h"

BOOL WorkerLink::PostCommand(UINT id) {
  std::lock_guard lock(mutex_);
  return doc_ ? doc_->PostToView(WM_COMMAND, id, 0) : FALSE;
}

void WorkerLink::Cut() {
  std::lock_guard lock(mutex_);
  doc_ = nullptr;
}

WorkerThreadState::~WorkerThreadState() {
  if (StopEvent) CloseHandle(StopEvent);
  if (Thread) CloseHandle(Thread);
}

BOOL WorkerThreadState::CreateStopEvent() {
  StopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return StopEvent ? TRUE : FALSE;
}

void WorkerThreadState::Stop(DWORD wait_ms) {
  SetEvent(StopEvent);
  ResumeThread(Thread);
  WaitForSingleObject(Thread, wait_ms);
  // Cut comes last: a post still under way ends before Cut returns, and a thread outliving the
  // wait then finds no document.
  Link.Cut();
}
