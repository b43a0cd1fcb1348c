// Critical sections under their Windows names; a mutex that one thread may enter again.
#pragma once

#include <mutex>

#include "../core/wintypes.h"

struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};

inline BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION*, DWORD) {
  return TRUE;
}
inline void DeleteCriticalSection(CRITICAL_SECTION*) {}
inline void EnterCriticalSection(CRITICAL_SECTION* cs) {
  cs->mutex.lock();
}
inline void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  cs->mutex.unlock();
}

// Scoped entry, for code that must leave on every path.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~CriticalSectionLock() { LeaveCriticalSection(&cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};
