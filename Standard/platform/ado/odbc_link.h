// A thin layer over the ODBC driver manager that speaks only standard C++, so
// the files that see the ODBC headers (whose Windows type names clash with
// ours) stay apart from the rest of the platform layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace odbc {

// The diagnostic records the driver manager kept for a failed call.
struct Diagnostic {
  std::string sql_state;  // five characters, "" when there was no record
  std::string message;    // the records' texts, each line break turned into a blank

  // "[SQLSTATE] text", or a plain note when the driver gave no record.
  std::string Describe() const;
};

// One connection with the statement it prepared last.
class Link {
 public:
  Link();
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool Connect(const std::string& connection_string, Diagnostic& diag);
  bool Connected() const;
  // Runs `text` with `parameters` bound in order (nullptr binds NULL); prepares
  // it only when the text differs from the last one run. `rows` gets the count
  // of rows touched.
  bool Execute(const char* text, const std::vector<const char*>& parameters, long& rows,
               Diagnostic& diag);
  void Disconnect();
  // The driver's own answer to "is the link to the server gone?".
  bool Dead() const;

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
};

// The names of the installed drivers ("SQLite3", "PostgreSQL Unicode", ...).
std::vector<std::string> InstalledDrivers();
// The names of the user and system data sources.
std::vector<std::string> DataSources();

}  // namespace odbc
