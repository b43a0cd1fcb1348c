// Looks into a SQLite database through the sqlite3 shell, as a user would to
// see what the database output wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace tarvex::test {

// What `sql` printed (a row a line, its values joined by "|"); a failure of
// the shell fails the test.
inline std::string Sqlite(const std::filesystem::path& db, const std::string& sql) {
  const CommandResult result = RunCommand({"sqlite3", "-batch", db.string()}, sql);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

}  // namespace tarvex::test
