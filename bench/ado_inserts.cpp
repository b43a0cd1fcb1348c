// Tickets of 20 items through the database plug-in, one WritePrt each, into
// SQLite on a temp file and into a PostgreSQL server on loopback that the
// benchmark starts itself. Reported as tickets per second.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "plugin_common/plugin_interface.h"
#include "support/postgres_server.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

constexpr int kItems = 20;

std::string TableSql() {
  std::string sql = "CREATE TABLE WTRECORDS (DateTime TIMESTAMP";
  for (int i = 1; i <= kItems; ++i) sql += ", Item" + std::to_string(i) + " VARCHAR(40)";
  return sql + ");";
}

// The plug-in of this build, loaded as the program loads it.
class AdoPlugin {
 public:
  AdoPlugin() {
    std::string path = std::string(TARVEX_BINARY_DIR) + "/CapDLLs/Tarvex_ADO.so";
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) throw std::runtime_error(dlerror());
    Init = reinterpret_cast<plugin::InitProc>(dlsym(module_, plugin::InitName));
    DeInit = reinterpret_cast<plugin::DeInitProc>(dlsym(module_, plugin::DeInitName));
    WritePrt = reinterpret_cast<plugin::WritePrtProc>(dlsym(module_, plugin::WritePrtName));
  }
  ~AdoPlugin() { dlclose(module_); }
  AdoPlugin(const AdoPlugin&) = delete;
  AdoPlugin& operator=(const AdoPlugin&) = delete;

  plugin::InitProc Init = nullptr;
  plugin::DeInitProc DeInit = nullptr;
  plugin::WritePrtProc WritePrt = nullptr;

 private:
  void* module_ = nullptr;
};

void InsertTickets(benchmark::State& state, const std::string& target,
                   const std::function<long()>& rows) {
  AdoPlugin ado;
  CCaptureSettings settings;
  settings.PrintDateTimeColumn = "DateTime";
  for (int i = 0; i < kItems; ++i) settings.ItemColumns[i].Format("Item%d", i + 1);
  ado.Init(0, target.c_str(), &settings, 0);
  std::string values[kItems];
  const char* fields[kItems];
  for (int i = 0; i < kItems; ++i) {
    values[i] = "value " + std::to_string(i + 1) + " of the ticket";
    fields[i] = values[i].c_str();
  }
  long tickets = 0;
  for (auto _ : state) {
    ado.WritePrt(0, fields, kItems);
    ++tickets;
  }
  ado.DeInit(0);
  state.counters["tickets/s"] =
      benchmark::Counter(static_cast<double>(tickets), benchmark::Counter::kIsRate);
  // Every ticket must be a row, or the figure means nothing.
  if (rows() != tickets) state.SkipWithError("not every ticket became a row");
}

// `options` follow the database in the connection string: the SQLite driver's
// journal and sync settings decide how often each commit waits for the disk.
void BM_TicketsIntoSqlite(benchmark::State& state, const char* options) {
  tarvex::test::TempDir dir;
  std::string db = (dir / "scale.db").string();
  tarvex::test::RunCommand({"sqlite3", db}, TableSql());
  InsertTickets(state, "Driver=SQLite3;Database=" + db + options, [&] {
    return std::stol(
        tarvex::test::RunCommand({"sqlite3", db}, "SELECT count(*) FROM WTRECORDS;").output);
  });
}
BENCHMARK_CAPTURE(BM_TicketsIntoSqlite, plain, "")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TicketsIntoSqlite, wal_full_sync, ";JournalMode=WAL;SyncPragma=FULL")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TicketsIntoSqlite, wal, ";JournalMode=WAL")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Arg 1: the server flushes every commit to disk, as a production server does.
void BM_TicketsIntoPostgres(benchmark::State& state) {
  tarvex::test::PostgresServer server(state.range(0) != 0);
  server.Psql(TableSql());
  std::string fsync = server.Psql("SHOW fsync;");
  state.SetLabel("fsync " + fsync.substr(0, fsync.find('\n')));
  InsertTickets(state, server.ConnectionString(),
                [&] { return std::stol(server.Psql("SELECT count(*) FROM WTRECORDS;")); });
}
BENCHMARK(BM_TicketsIntoPostgres)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
