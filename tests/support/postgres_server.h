// A throwaway PostgreSQL server for one test process: its own cluster in a temp
// folder, a private socket folder and a free loopback port. Run by root, the
// server runs as the unprivileged "postgres" user (the server refuses root).
#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace tarvex::test {

class PostgresServer {
 public:
  // Creates the cluster and starts the server; throws std::runtime_error with
  // the tools' output when either fails. Unless `durable`, the server skips
  // flushing to disk, which tests never need.
  explicit PostgresServer(bool durable = false);
  // Stops the server and removes the cluster.
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  void Stop();
  // Starts it again on the same port (a restart between two captures).
  void Start();

  int port() const { return port_; }
  // The ODBC connection string that reaches the database "postgres".
  std::string ConnectionString() const;
  // Runs `sql` through psql, unaligned and without headers; throws
  // std::runtime_error with psql's output when it fails.
  std::string Psql(const std::string& sql) const;

 private:
  std::vector<std::string> AsServerUser(std::vector<std::string> argv) const;

  TempDir temp_;
  std::filesystem::path base_;  // owned by the server's user; holds the socket
  std::filesystem::path data_;
  bool durable_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace tarvex::test
