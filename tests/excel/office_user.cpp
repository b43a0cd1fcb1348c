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
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/office_windows.h"
#include "platform/sync/handle.h"

using namespace com::sun::star;

namespace tarvex::test {

namespace {

// The pipe the office accepts connections on, from its command line.
std::string PipeOf(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string arg;
  while (std::getline(in, arg, '\0')) {
    const std::string key = "--accept=pipe,name=";
    if (arg.rfind(key, 0) == 0) return arg.substr(key.size(), arg.find(';') - key.size());
  }
  return {};
}

}  // namespace

namespace {

bool CloseWorkbooksOnce(const std::string& pipe) {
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
      return CloseWorkbooksOnce(pipe);
    } catch (const uno::Exception& e) {
      std::fprintf(stderr, "closing the workbooks failed, again: %s\n",
                   rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
      usleep(250 * 1000);
    }
  }
  return false;
}

bool KillOffice(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (!process) return true;
  kill(static_cast<pid_t>(pid), SIGKILL);
  bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

namespace {

struct Child {
  DWORD pid;
  unsigned long long started;
};

// The office processes whose parent is `parent`, from /proc.
std::vector<Child> Offices(long parent = getpid()) {
  std::vector<Child> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "stat");
    std::string text;
    if (!std::getline(in, text)) continue;
    auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (text.substr(open + 1, close - open - 1) != "soffice.bin") continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent || state == "Z") continue;
    // Field 22 is the start time; 19 fields follow the parent id up to it.
    std::string skip;
    for (int i = 0; i < 17; ++i) rest >> skip;
    unsigned long long started = 0;
    rest >> started;
    found.push_back({static_cast<DWORD>(std::stoul(entry.path().filename().string())), started});
  }
  return found;
}

}  // namespace

DWORD NewestOfficePid() {
  DWORD pid = 0;
  unsigned long long newest = 0;
  for (const Child& c : Offices()) {
    if (pid == 0 || c.started >= newest) pid = c.pid, newest = c.started;
  }
  return pid;
}

int RunningOffices() {
  return static_cast<int>(Offices().size());
}

std::vector<DWORD> OfficesOf(DWORD parent) {
  std::vector<DWORD> pids;
  for (const Child& c : Offices(static_cast<long>(parent))) pids.push_back(c.pid);
  return pids;
}

}  // namespace tarvex::test
