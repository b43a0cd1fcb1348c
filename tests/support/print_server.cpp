#include "support/print_server.h"

#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "file_text.h"
#include "unix_socket_answers.h"

extern char** environ;

namespace tarvex::test {

namespace fs = std::filesystem;

namespace {

// Writes each job to <queue>.<job id> beside a <queue>.<job id>.title, the
// job's bytes first under a temporary name so a reader never sees half a job.
constexpr const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#*:}.$1"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
printf '%s' "$3" > "$out.title"
mv "$out.part" "$out"
exit 0
)";

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

PrintServer::PrintServer(size_t max_request_bytes) {
  const fs::path root = dir_.path();
  socket_ = (root / "cups.sock").string();
  for (const char* sub : {"bin", "bin/backend", "cache", "state", "spool", "tmp", "out", "ppd"}) {
    fs::create_directories(root / sub);
  }
  // The scheduler's helpers are the system's; the backends are ours.
  for (const char* sub : {"daemon", "filter", "cgi-bin", "driver", "monitor", "notifier"}) {
    std::error_code ignored;
    fs::create_directory_symlink(fs::path("/usr/lib/cups") / sub, root / "bin" / sub, ignored);
  }
  const fs::path backend = root / "bin/backend/tarvexcapture";
  WriteFile(backend, kBackend);
  // Mode 0700: the scheduler runs such a backend as root, who may write here.
  ::chmod(backend.c_str(), 0700);
  ::chmod(root.c_str(), 0755);

  const std::string limit =
      max_request_bytes > 0 ? "MaxRequestSize " + std::to_string(max_request_bytes) + "\n" : "";
  WriteFile(root / "cupsd.conf", "Listen " + socket_ + "\n" + limit +
                                     "LogLevel error\n"
                                     "Browsing No\n"
                                     "DefaultAuthType None\n"
                                     "WebInterface No\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     "  </Limit>\n</Policy>\n");
  const std::string r = root.string();
  WriteFile(root / "cups-files.conf", "ServerRoot " + r + "\nServerBin " + r +
                                          "/bin\n"
                                          "DataDir /usr/share/cups\n"
                                          "CacheDir " +
                                          r + "/cache\nStateDir " + r + "/state\nTempDir " + r +
                                          "/tmp\nRequestRoot " + r + "/spool\nAccessLog " + r +
                                          "/access_log\nErrorLog " + r + "/error_log\nPageLog " +
                                          r + "/page_log\nFileDevice Yes\nSandboxing Relaxed\n");

  const std::string conf = (root / "cupsd.conf").string();
  const std::string files = (root / "cups-files.conf").string();
  std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    error_ = "cannot start /usr/sbin/cupsd (scripts/setup installs cups)";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!UnixSocketAnswers(socket_)) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "cupsd ended at its start: " + FileText(root / "error_log");
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "cupsd does not answer on " + socket_;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  env_.Set("CUPS_SERVER", socket_);
  // The client caches its server per thread; this one asks the new one now.
  cupsSetServer(socket_.c_str());
}

PrintServer::~PrintServer() {
  cupsSetServer(nullptr);
  Stop();
}

void PrintServer::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

int PrintServer::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrintServer::AddQueue(const std::string& name, bool make_default) {
  const std::string uri = "tarvexcapture:" + (dir_.path() / "out" / name).string();
  if (Run({"lpadmin", "-h", socket_, "-p", name, "-E", "-v", uri}) != 0) return false;
  return !make_default || Run({"lpadmin", "-h", socket_, "-d", name}) == 0;
}

bool PrintServer::Reject(const std::string& queue) {
  return Run({"cupsreject", "-h", socket_, queue}) == 0;
}

std::vector<PrintServer::Job> PrintServer::Jobs(const std::string& queue) const {
  std::vector<std::pair<int, Job>> found;
  const std::string prefix = queue + ".";
  for (const auto& entry : fs::directory_iterator(dir_.path() / "out")) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    const std::string id = file.substr(prefix.size());
    if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) continue;
    found.push_back(
        {std::stoi(id), Job{FileText(entry.path().string() + ".title"), FileText(entry.path())}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Job> jobs;
  for (auto& f : found) jobs.push_back(std::move(f.second));
  return jobs;
}

bool PrintServer::WaitForJobs(const std::string& queue, size_t count,
                              std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Jobs(queue).size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tarvex::test
