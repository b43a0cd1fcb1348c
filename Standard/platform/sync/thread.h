// Threads under their Windows names. Suspension is cooperative: a suspended
// thread stops at its next ThreadSuspendPoint(), never in the middle of a call.
#pragma once

#include "handle.h"

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

using LPTHREAD_START_ROUTINE = DWORD (*)(void*);

HANDLE CreateThread(void* attrs, size_t stack_size, LPTHREAD_START_ROUTINE proc, void* param,
                    DWORD flags, DWORD* thread_id);
// Both return the previous suspend count, or (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
// Blocks the calling thread while its suspend count is above 0.
void ThreadSuspendPoint();

using AFX_THREADPROC = UINT (*)(void*);

class CWinThread {
 public:
  ~CWinThread();
  HANDLE m_hThread = nullptr;
  // When TRUE (the default) the object deletes itself as its thread ends.
  BOOL m_bAutoDelete = TRUE;
  DWORD ResumeThread();
  DWORD SuspendThread();
};

// Starts `proc(param)`; with CREATE_SUSPENDED the caller may change m_bAutoDelete first.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int priority = 0, UINT stack_size = 0,
                           DWORD flags = 0, void* attrs = nullptr);
