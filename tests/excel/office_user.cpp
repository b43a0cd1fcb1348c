/*
 * Acts on an external office process the way a user would, from outside the plug-in under test.
 * The pipe name comes from the process's own command line under /proc. A fresh UNO bridge over
 * that pipe reaches the office's desktop and closes each closeable document, retrying with a pause
 * when an attempt throws. Killing sends SIGKILL and waits on a process handle, and the lookups
 * list child processes named soffice.bin of this or another process.
 */
#include "office_user.h"

#include <signal.h>
#include <unistd.h>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/automation/office_windows.h"
#include "platform/sync/handle.h"
#include "support/child_processes.h"

using namespace com::sun::star;

namespace tarvex::test {

namespace {

// The pipe the office accepts connections on, from its command line.
std::string PipeOf(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string arg;
  // Arguments in /proc/<pid>/cmdline are separated by NUL bytes, so each getline yields one
  // argument; an unreadable file yields none.
  while (std::getline(in, arg, '\0')) {
    const std::string key = "--accept=pipe,name=";
    // The name runs from the prefix to the first ';', so "--accept=pipe,name=abc;urp;" gives
    // "abc"; with no ';' the npos length keeps the whole rest.
    if (arg.rfind(key, 0) == 0) return arg.substr(key.size(), arg.find(';') - key.size());
  }
  return {};
}

}  // namespace

namespace {

bool CloseWorkbooksOnce(const std::string& pipe) {
  // Each attempt bootstraps its own local context and bridge, so a retry never reuses a dropped
  // connection.
  uno::Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
  auto resolver = bridge::UnoUrlResolver::create(local);
  uno::Reference<uno::XComponentContext> remote(
      resolver->resolve(rtl::OUString::createFromAscii(
          ("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext").c_str())),
      uno::UNO_QUERY_THROW);
  auto desktop = frame::Desktop::create(remote);
  auto components = desktop->getComponents()->createEnumeration();
  bool closed = false;
  while (components->hasMoreElements()) {
    // Components without XCloseable come back as empty references and are skipped.
    uno::Reference<util::XCloseable> doc(components->nextElement(), uno::UNO_QUERY);
    if (doc.is()) {
      doc->close(true);
      closed = true;
    }
  }
  return closed;
}

}  // namespace

bool CloseWorkbooksAsUser(DWORD pid) {
  std::string pipe = PipeOf(pid);
  if (pipe.empty()) return false;
  // A busy office may veto the close or drop the bridge for a moment; a user
  // would simply click again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    try {
      // Returns on the first attempt that does not throw, even if it closed nothing; each attempt
      // enumerates anew and sees only the documents still open.
      return CloseWorkbooksOnce(pipe);
    } catch (const uno::Exception& e) {
      std::fprintf(stderr, "closing the workbooks failed, again: %s\n",
                   rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
      // 20 attempts 250 ms apart give up after about five seconds.
      usleep(250 * 1000);
    }
  }
  return false;
}

bool KillOffice(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  // A process that cannot be opened is taken as already gone.
  if (!process) return true;
  kill(static_cast<pid_t>(pid), SIGKILL);
  bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

namespace {

// The offices the process `parent` started.
std::vector<StartedChild> Offices(pid_t parent = getpid()) {
  return ChildrenNamed(parent, "soffice.bin");
}

}  // namespace

DWORD NewestOfficePid() {
  DWORD pid = 0;
  unsigned long long newest = 0;
  for (const StartedChild& c : Offices()) {
    // The first office is taken unconditionally; >= lets a later entry with an equal start time
    // win.
    if (pid == 0 || c.started >= newest) pid = static_cast<DWORD>(c.pid), newest = c.started;
  }
  return pid;
}

int RunningOffices() {
  return static_cast<int>(Offices().size());
}

std::vector<DWORD> OfficesOf(DWORD parent) {
  std::vector<DWORD> pids;
  for (const StartedChild& c : Offices(static_cast<pid_t>(parent))) {
    pids.push_back(static_cast<DWORD>(c.pid));
  }
  return pids;
}

}  // namespace tarvex::test
