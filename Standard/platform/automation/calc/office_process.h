// One office process of our own: a private profile, a private pipe, started by
// us, ended by us, and killed by the kernel when this program goes.
#pragma once

#include <sys/types.h>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "../../core/cstring.h"

// Removes the lock file beside the workbook `path` when an office of ours that
// is gone (its profile with it) left it: such a lock guards nothing.
void RemoveStaleLock(const CString& path);

class OfficeProcess {
 public:
  OfficeProcess() = default;
  ~OfficeProcess() { Stop(); }
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // Starts the office and connects to it; with `with_display` its windows can be
  // shown on $DISPLAY, else it runs headless. FALSE with the reason in *why.
  bool Start(bool with_display, CString* why);
  // TRUE while the process runs (a process that ended is reaped here).
  bool Alive();
  // Asks the office to end, waits a little, then kills what is left; removes the profile.
  void Stop();

  pid_t Pid() const { return pid_; }
  const com::sun::star::uno::Reference<com::sun::star::frame::XDesktop2>& Desktop() const {
    return desktop_;
  }
  const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& Context() const {
    return context_;
  }

 private:
  bool Spawn(bool with_display, CString* why);
  // Waits up to `ms` for the process to end; TRUE when it did (and was reaped).
  bool WaitForExit(int ms);
  void RemoveProfile();

  pid_t pid_ = -1;
  CString profile_;
  CString pipe_;
  com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> context_;
  com::sun::star::uno::Reference<com::sun::star::frame::XDesktop2> desktop_;
};
