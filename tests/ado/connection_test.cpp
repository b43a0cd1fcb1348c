// The connection object against real databases: SQLite through its ODBC driver
// on a temp file, and a PostgreSQL server of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "platform/ado/adodb.h"
#include "support/loopback_server.h"
#include "support/postgres_server.h"
#include "support/sqlite_shell.h"
#include "support/temp_dir.h"

using tarvex::test::PostgresServer;
using tarvex::test::Sqlite;
using tarvex::test::TempDir;

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[3];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

_ConnectionPtr OpenConnection(const std::string& connection_string) {
  _ConnectionPtr connection;
  EXPECT_EQ(connection.CreateInstance(), S_OK);
  connection->Open(connection_string.c_str(), "", "", adOptionUnspecified);
  EXPECT_EQ(connection->GetState(), adStateOpen);
  return connection;
}

// Quotes, a comma, a line break, statement syntax and UTF-8 bytes.
const std::string kTricky = "it's, \"odd\"\nline 2'); DROP TABLE T; -- \xC3\xB8\xE2\x82\xAC";

TEST(AdoConnectionSqlite, ValuesAreStoredAsTheyStandAndNullStaysNull) {
  TempDir dir;
  auto db = dir / "scale.db";
  Sqlite(db, "CREATE TABLE T (A TEXT, B TEXT);");
  _ConnectionPtr connection = OpenConnection("Driver=SQLite3;Database=" + db.string());
  long rows = 0;
  connection->Execute("INSERT INTO T (A,B) VALUES(?,?)", {kTricky.c_str(), nullptr}, &rows,
                      adCmdText);
  EXPECT_EQ(rows, 1);
  // The same text again reuses its prepared form with the new values.
  connection->Execute("INSERT INTO T (A,B) VALUES(?,?)", {"", "x"}, &rows, adCmdText);
  EXPECT_EQ(Sqlite(db, "SELECT hex(A), B IS NULL FROM T ORDER BY rowid;"),
            Hex(kTricky) + "|1\n|0\n");
}

TEST(AdoConnectionSqlite, StatementFailuresCarryTheDriversDiagnosticAndTheNextStatementRuns) {
  TempDir dir;
  auto db = dir / "scale.db";
  Sqlite(db, "CREATE TABLE T (A TEXT);");
  _ConnectionPtr connection = OpenConnection("Driver=SQLite3;Database=" + db.string());
  struct Case {
    const char* statement;
    const char* description_part;
  } cases[] = {
      {"INSERT INTO MISSING (A) VALUES(?)", "no such table"},
      {"INSERT INTO T (NOPE) VALUES(?)", "has no column named NOPE"},
  };
  for (const Case& c : cases) {
    try {
      connection->Execute(c.statement, {"v"}, nullptr, adCmdText);
      ADD_FAILURE() << c.statement << " ran";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_FAIL);
      EXPECT_EQ(e.ErrorMessage(), CString("Unspecified error"));
      EXPECT_EQ(e.Source(), CString("ODBC SQLite3"));
      EXPECT_NE(e.Description().str().find(c.description_part), std::string::npos)
          << e.Description().str();
      EXPECT_EQ(e.Description().str().find('\n'), std::string::npos);
      EXPECT_FALSE(connection->ConnectionLost(e));
    }
    connection->Execute("INSERT INTO T (A) VALUES(?)", {"after"}, nullptr, adCmdText);
  }
  EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM T WHERE A='after';"), "2\n");
}

TEST(AdoConnection, OpenFailuresRaiseAndLeaveTheConnectionClosed) {
  TempDir dir;
  const std::string cases[] = {
      "",
      "Driver=No Such Driver;Database=x",
      "Driver=SQLite3;Database=" + (dir / "no-folder" / "scale.db").string(),
  };
  for (const std::string& text : cases) {
    _ConnectionPtr connection;
    ASSERT_EQ(connection.CreateInstance(), S_OK);
    EXPECT_THROW(connection->Open(text.c_str(), "", "", adOptionUnspecified), _com_error) << text;
    EXPECT_EQ(connection->GetState(), adStateClosed) << text;
    EXPECT_THROW(connection->Execute("SELECT 1", {}, nullptr, adCmdText), _com_error);
  }
}

TEST(AdoComError, StandardMessages) {
  struct Case {
    HRESULT hr;
    const char* text;
  } cases[] = {
      {E_FAIL, "Unspecified error"},
      {static_cast<HRESULT>(0x80040200u), "IDispatch error #0"},
      {static_cast<HRESULT>(0x80040E37u), "IDispatch error #3127"},
      {static_cast<HRESULT>(0x800A0E7Du), "Unknown error 0x800A0E7D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_com_error(c.hr, "", "").ErrorMessage(), CString(c.text));
  }
}

// A database that takes the connection but never answers the login (a server
// stuck or overloaded, a host behind a firewall that swallows the reply) holds
// Open, and so the program's window, only for the short login time-out.
TEST(AdoConnection, ALoginWithoutAnswerEndsWithinTheLoginTimeout) {
  tarvex::test::LoopbackServer silent;
  _ConnectionPtr connection;
  ASSERT_EQ(connection.CreateInstance(), S_OK);
  const std::string text =
      "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + std::to_string(silent.port()) +
      ";Database=postgres;UID=postgres";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(connection->Open(text.c_str(), "", "", adOptionUnspecified), _com_error);
  const auto held = std::chrono::steady_clock::now() - start;
  std::printf("Open held %.2f s\n", std::chrono::duration<double>(held).count());
  // The time-out is 3 s; a driver left to itself waits without end. The room
  // above it is for a loaded machine.
  EXPECT_LT(held, std::chrono::seconds(10));
  EXPECT_EQ(connection->GetState(), adStateClosed);
}

class AdoConnectionPostgres : public testing::Test {
 protected:
  void SetUp() override {
    server_.Psql("CREATE TABLE T (A TEXT, N INTEGER, S VARCHAR(5), D TIMESTAMP);");
  }
  PostgresServer server_;
};

TEST_F(AdoConnectionPostgres, TextParametersFillTypedColumnsAndKeepTheirBytes) {
  _ConnectionPtr connection = OpenConnection(server_.ConnectionString());
  connection->Execute("INSERT INTO T (A,N,S,D) VALUES(?,?,?,?)",
                      {kTricky.c_str(), "1021", nullptr, "2017-05-24 09:31:41"}, nullptr,
                      adCmdText);
  EXPECT_EQ(server_.Psql("SELECT encode(convert_to(A,'UTF8'),'hex'), N, S IS NULL, D FROM T;"), [] {
    std::string h = Hex(kTricky);
    for (char& c : h) c = static_cast<char>(std::tolower(c));
    return h;
  }() + "|1021|t|2017-05-24 09:31:41\n");
}

TEST_F(AdoConnectionPostgres, ValueTooLongFailsWithItsState) {
  _ConnectionPtr connection = OpenConnection(server_.ConnectionString());
  try {
    connection->Execute("INSERT INTO T (S) VALUES(?)", {"toolong"}, nullptr, adCmdText);
    FAIL() << "a value too long went in";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.SqlState(), CString("22001"));
    EXPECT_EQ(e.Source(), CString("ODBC PostgreSQL Unicode"));
    EXPECT_FALSE(connection->ConnectionLost(e));
  }
}

TEST_F(AdoConnectionPostgres, ARestartedServerIsSeenAsALostConnectionAndOpenAgainWorks) {
  _ConnectionPtr connection = OpenConnection(server_.ConnectionString());
  connection->Execute("INSERT INTO T (A) VALUES(?)", {"before"}, nullptr, adCmdText);
  server_.Stop();
  server_.Start();
  try {
    connection->Execute("INSERT INTO T (A) VALUES(?)", {"lost"}, nullptr, adCmdText);
    FAIL() << "a statement went through a connection the server dropped";
  } catch (const _com_error& e) {
    EXPECT_TRUE(connection->ConnectionLost(e)) << e.SqlState().str() << e.Description().str();
  }
  connection->Open(server_.ConnectionString().c_str(), "", "", adOptionUnspecified);
  connection->Execute("INSERT INTO T (A) VALUES(?)", {"after"}, nullptr, adCmdText);
  EXPECT_EQ(server_.Psql("SELECT A FROM T ORDER BY A;"), "after\nbefore\n");
}

}  // namespace
