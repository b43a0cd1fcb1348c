#include "postgres_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "run_command.h"

namespace tarvex::test {

namespace {

constexpr const char* kServerUser = "postgres";
constexpr int kStartAttempts = 5;

std::string PostgresBin(const std::string& tool) {
  // Debian keeps the server tools outside PATH, one folder per major version.
  for (const char* version : {"17", "16", "15", "14", "13"}) {
    std::filesystem::path p = std::filesystem::path("/usr/lib/postgresql") / version / "bin" / tool;
    if (std::filesystem::exists(p)) return p.string();
  }
  return tool;
}

// A loopback port nobody listens on right now. Another process may take it
// before the server binds it; Start() then tries another.
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

void Require(const CommandResult& result, const std::string& what) {
  if (result.exit_code != 0) throw std::runtime_error(what + " failed:\n" + result.output);
}

}  // namespace

PostgresServer::PostgresServer(bool durable) : durable_(durable) {
  base_ = temp_.path() / "pg";
  data_ = base_ / "data";
  std::filesystem::create_directory(base_);
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam(kServerUser);
    if (!user) throw std::runtime_error("no user \"postgres\" to run the server (scripts/setup)");
    std::filesystem::permissions(temp_.path(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
    if (::chown(base_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::runtime_error("cannot hand " + base_.string() + " to the server's user");
    }
  }
  Require(RunCommand(AsServerUser({PostgresBin("initdb"), "-D", data_.string(), "-U", "postgres",
                                   "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"})),
          "initdb");
  Start();
}

PostgresServer::~PostgresServer() {
  try {
    Stop();
  } catch (const std::exception&) {
    // The folder goes with temp_ either way; a server still up would say so
    // in the next test's start, not here.
  }
}

std::vector<std::string> PostgresServer::AsServerUser(std::vector<std::string> argv) const {
  if (::geteuid() != 0) return argv;
  argv.insert(argv.begin(), {"runuser", "-u", kServerUser, "--"});
  return argv;
}

void PostgresServer::Start() {
  std::string log;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (port_ == 0 || attempt > 0) port_ = FreeLoopbackPort();
    std::string options =
        "-p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1 -k " + base_.string();
    if (!durable_) options += " -c fsync=off -c full_page_writes=off";
    CommandResult result =
        RunCommand(AsServerUser({PostgresBin("pg_ctl"), "-D", data_.string(), "-l",
                                 (base_ / "log").string(), "-w", "-o", options, "start"}));
    if (result.exit_code == 0) {
      running_ = true;
      return;
    }
    log = result.output;
  }
  throw std::runtime_error("pg_ctl start failed:\n" + log);
}

void PostgresServer::Stop() {
  if (!running_) return;
  running_ = false;
  Require(RunCommand(AsServerUser(
              {PostgresBin("pg_ctl"), "-D", data_.string(), "-m", "fast", "-w", "stop"})),
          "pg_ctl stop");
}

std::string PostgresServer::ConnectionString() const {
  return "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + std::to_string(port_) +
         ";Database=postgres;UID=postgres;PWD=";
}

std::string PostgresServer::Psql(const std::string& sql) const {
  CommandResult result =
      RunCommand({"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", base_.string(),
                  "-p", std::to_string(port_), "-U", "postgres", "-d", "postgres", "-f", "-"},
                 sql);
  Require(result, "psql");
  return result.output;
}

}  // namespace tarvex::test
