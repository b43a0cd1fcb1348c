#include "office_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <rtl/bootstrap.hxx>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../../core/child_start.h"
#include "../../core/start_limits.h"
#include "../../core/system_error.h"
#include "../office_windows.h"
#include "uno_text.h"

using namespace com::sun::star;

namespace {

// The office's own folder: where the bridge libraries this program is linked
// with live, and where its program is found unless TARVEX_OFFICE_FOLDER names
// another folder for it.
constexpr char kProgramFolder[] = "/usr/lib/libreoffice/program/";

std::string OfficeProgram() {
  const char* folder = std::getenv("TARVEX_OFFICE_FOLDER");
  std::string path = folder && *folder ? folder : kProgramFolder;
  if (path.back() != '/') path += '/';
  return path + "soffice.bin";
}
// A new profile makes the office set itself up and ask its launcher for a restart
// with this exit status; we are its launcher.
constexpr int kRestartExitStatus = 81;
constexpr int kStartTimeoutMs = 60000;
constexpr int kStopTimeoutMs = 10000;

// The bootstrap context of this process's side of the bridge: made once, kept
// for the life of the process, as the office libraries expect.
uno::Reference<uno::XComponentContext> LocalContext(CString* why) {
  // Never torn down: at exit the bridges to offices may be gone already.
  static auto* context = new uno::Reference<uno::XComponentContext>();
  if (context->is()) return *context;
  try {
    rtl::Bootstrap::set("URE_BOOTSTRAP",
                        "vnd.sun.star.pathname:" + rtl::OUString::createFromAscii(kProgramFolder) +
                            "fundamentalrc");
    *context = cppu::defaultBootstrap_InitialComponentContext();
  } catch (const cppu::BootstrapException& e) {
    *why = "the office libraries cannot start: " + FromOffice(e.getMessage());
  } catch (const uno::Exception& e) {
    *why = "the office libraries cannot start: " + FromOffice(e.Message);
  }
  return *context;
}

// The setting that tells the office its profile is set up already; it still
// asks for one restart on a new profile, but skips its first-start work.
constexpr char kSeedProfile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
    "oor:op=\"fuse\"><value>7.4</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop "
    "oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
    // Each save would otherwise also enter the file, with a rendered thumbnail,
    // into the office's list of recent documents, which nobody sees here.
    "<item oor:path=\"/org.openoffice.Office.Common/History\"><prop "
    "oor:name=\"PickListSize\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/History\"><prop "
    "oor:name=\"RecentDocsThumbnail\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "</oor:items>\n";

constexpr char kProfilePrefix[] = "tarvex-office-";
// Beside the profile: the process id of the office that uses it.
constexpr char kOwnerFile[] = "office.pid";

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Profiles of offices that were killed with their program (the kernel ends them,
// nobody removes their folders) are removed by the next office that starts.
void RemoveOrphanProfiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(TempFolder(), ec)) {
    if (entry.path().filename().string().rfind(kProfilePrefix, 0) != 0) continue;
    pid_t owner = 0;
    std::ifstream(entry.path() / kOwnerFile) >> owner;
    bool orphan = false;
    if (owner > 0) {
      orphan = kill(owner, 0) != 0 && errno == ESRCH;
    } else {
      // Still being set up, or its start failed long ago.
      auto age = std::filesystem::file_time_type::clock::now() -
                 std::filesystem::last_write_time(entry.path(), ec);
      orphan = !ec && age > std::chrono::minutes(10);
    }
    if (orphan) std::filesystem::remove_all(entry.path(), ec);
  }
}

CString MakeProfile(CString* why) {
  RemoveOrphanProfiles();
  std::string pattern = TempFolder() + "/" + kProfilePrefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    why->Format("no folder for the office profile in %s: %s", pattern.c_str(),
                ErrnoText(errno).c_str());
    return CString();
  }
  std::error_code ec;
  std::filesystem::create_directories(pattern + "/user", ec);
  std::ofstream seed(pattern + "/user/registrymodifications.xcu");
  seed << kSeedProfile;
  if (!seed || ec) {
    *why = "the office profile cannot be written in " + CString(pattern);
    std::filesystem::remove_all(pattern, ec);
    return CString();
  }
  return CString(pattern);
}

CString NewPipeName() {
  static std::atomic<unsigned> counter{0};
  CString name;
  name.Format("tarvex_office_%d_%u_%lx", static_cast<int>(getpid()), counter.fetch_add(1),
              static_cast<unsigned long>(
                  std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF));
  return name;
}

}  // namespace

// The office's environment: ours, with its file locking on and without the
// bootstrap variable of our side of the bridge (the office would take it for its
// own and abort). Made before the fork: the child of a threaded program may only
// make async-signal-safe calls, and setenv takes a lock another thread may hold.
static std::vector<std::string> OfficeEnvironment() {
  static constexpr std::string_view kDropped[] = {"URE_BOOTSTRAP=", "SAL_ENABLE_FILE_LOCKING="};
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool dropped = false;
    for (std::string_view name : kDropped) dropped = dropped || text.starts_with(name);
    if (!dropped) env.emplace_back(text);
  }
  env.emplace_back("SAL_ENABLE_FILE_LOCKING=1");
  return env;
}

// A lock file left by an office of ours that was killed names a profile that no
// longer exists; such a lock guards nothing and would keep the workbook from opening.
void RemoveStaleLock(const CString& path) {
  int slash = path.ReverseFind('/');
  CString folder = slash >= 0 ? path.Left(slash + 1) : CString();
  CString lock = folder + ".~lock." + path.Mid(slash + 1) + "#";
  std::ifstream in(lock.str());
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = text.find("file://");
  if (at == std::string::npos) return;
  auto end = text.find_first_of(";,\n", at);
  std::string profile = text.substr(at + 7, end == std::string::npos ? end : end - at - 7);
  if (profile.find(std::string("/") + kProfilePrefix) == std::string::npos) return;
  struct stat st {};
  if (stat(profile.c_str(), &st) == 0) return;  // its office still runs
  unlink(lock.c_str());
}

bool OfficeProcess::Spawn(bool with_display, CString* why) {
  std::string program = OfficeProgram();
  if (access(program.c_str(), X_OK) != 0) {
    why->Format("%s cannot be run: %s", program.c_str(), ErrnoText(errno).c_str());
    return false;
  }
  std::string profile_arg = "-env:UserInstallation=file://" + profile_.str();
  std::string accept = "--accept=pipe,name=" + pipe_.str() + ";urp;StarOffice.ComponentContext";
  std::vector<const char*> argv = {program.c_str(),        "--invisible",       "--nologo",
                                   "--norestore",          "--nodefault",       "--nolockcheck",
                                   "--nofirststartwizard", profile_arg.c_str(), accept.c_str()};
  if (!with_display) argv.insert(argv.begin() + 1, "--headless");
  argv.push_back(nullptr);
  const std::vector<std::string> env = OfficeEnvironment();
  std::vector<const char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);

  // Read before the fork: in a plug-in they come from the loading program.
  const StartLimits limits = StartLimitsForChildren();
  pid_t parent = getpid();
  std::optional<SignalsHeldForFork> held(std::in_place);
  pid_t pid = fork();
  const int fork_error = errno;
  if (pid != 0) held.reset();
  if (pid < 0) {
    why->Format("the office cannot be started: %s", ErrnoText(fork_error).c_str());
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec: another thread of
    // ours may have held a lock (malloc, environment, stdio) at the fork. The
    // office ends with the thread that started it, in a process group of its
    // own, holding none of our descriptors (ports, sockets, pipes), and takes
    // signals as a program started on its own would.
    GiveChildDefaultSignals(held->Before());
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    // Not the raised limit of open files nor the short time slices of ours.
    RestoreStartLimits(limits);
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    syscall(SYS_close_range, 3u, ~0u, 0u);
    execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    _exit(127);
  }
  pid_ = pid;
  std::ofstream(profile_.str() + "/" + kOwnerFile) << pid << "\n";
  return true;
}

// The bridge writes to a pipe the office may close at any moment (killed, or
// closed by the user); with the default action that write would end whatever
// program hosts the plug-in instead of failing the call.
static void IgnoreBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

bool OfficeProcess::Start(bool with_display, CString* why) {
  IgnoreBrokenPipes();
  uno::Reference<uno::XComponentContext> local = LocalContext(why);
  if (!local.is()) return false;
  profile_ = MakeProfile(why);
  if (profile_.IsEmpty()) return false;
  pipe_ = NewPipeName();
  if (!Spawn(with_display, why)) {
    Stop();
    return false;
  }
  try {
    uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    rtl::OUString url = "uno:pipe,name=" + ToOffice(pipe_) + ";urp;StarOffice.ComponentContext";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    int restarts = 0;
    while (!context_.is()) {
      try {
        context_.set(resolver->resolve(url), uno::UNO_QUERY_THROW);
        break;
      } catch (const connection::NoConnectException&) {
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kRestartExitStatus && ++restarts <= 3) {
          if (!Spawn(with_display, why)) break;
          continue;
        }
        why->Format("the office ended while starting (status %d)", status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        why->Format("the office did not answer within %d s", kStartTimeoutMs / 1000);
        break;
      }
      // The office opens its pipe once it is ready; there is nothing to wait on before.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (context_.is()) desktop_ = frame::Desktop::create(context_);
  } catch (const uno::Exception& e) {
    *why = "the office cannot be reached: " + FromOffice(e.Message);
    context_.clear();
  }
  if (!desktop_.is()) {
    if (why->IsEmpty()) *why = "the office cannot be reached";
    Stop();
    return false;
  }
  return true;
}

bool OfficeProcess::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  // A killed office whose main thread has ended is dead, though its other
  // threads may still be going: it is collected as soon as they are.
  if (r == 0 && !ProcessRunning(pid_)) r = waitpid(pid_, &status, 0);
  // ECHILD: someone else collected it (or children are reaped automatically).
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    pid_ = -1;
    // A profile that is gone marks the lock files its office left as stale.
    RemoveProfile();
    return false;
  }
  return true;
}

void OfficeProcess::RemoveProfile() {
  if (profile_.IsEmpty()) return;
  std::error_code ec;
  std::filesystem::remove_all(profile_.str(), ec);
  profile_.Empty();
}

bool OfficeProcess::WaitForExit(int ms) {
  if (pid_ <= 0) return true;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
    close(fd);
  }
  return !Alive();
}

void OfficeProcess::Stop() {
  if (desktop_.is() && Alive()) {
    try {
      desktop_->terminate();
    } catch (const uno::Exception&) {
      // A dying office cannot answer; it is killed below.
    }
  }
  desktop_.clear();
  context_.clear();
  if (pid_ > 0 && !WaitForExit(kStopTimeoutMs)) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  RemoveProfile();
}
