// The database plug-in loaded from CapDLLs as the program loads it, writing
// into SQLite files and a PostgreSQL server of the test's own; rows are read
// back with sqlite3 and psql, the error log from its file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ado/modal_answer.h"
#include "platform/core/clock.h"
#include "platform/module/plugin_note.h"
#include "plugins/plugin_library.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/postgres_server.h"
#include "support/run_command.h"
#include "support/scoped_env.h"
#include "support/sqlite_shell.h"
#include "support/stderr_pipe.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::AnswerNextModal;
using tarvex::test::Child;
using tarvex::test::PluginLibrary;
using tarvex::test::PostgresServer;
using tarvex::test::RunCommand;
using tarvex::test::ScopedEnv;
using tarvex::test::TempDir;

using Fields = std::array<const char*, 20>;

// "yyyy-mm-dd hh:mm:ss" as the plug-in stamps a capture.
const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

// Quotes, commas, a line break, statement syntax and UTF-8 bytes.
const std::string kTricky =
    "O'Brien, \"7\"\r\nline 2'); DELETE FROM WTRECORDS; -- \xC3\xB8\xE2\x82\xAC";

using tarvex::test::CountOf;
using tarvex::test::FileText;

class AdoPlugin : public testing::Test {
 protected:
  AdoPlugin() {
    SetClockSource([this] { return now_; });
    env_.Set("TARVEX_COMMON_APPDATA", common_.path().string());
    settings_.PrintDateTimeColumn = "DateTime";
    for (auto& column : settings_.ItemColumns) column.Empty();
  }
  ~AdoPlugin() override {
    if (ado_.DeInit) ado_.DeInit(0);
    SetClockSource(nullptr);
  }

  void Columns(std::initializer_list<const char*> items) {
    int i = 0;
    for (const char* item : items) settings_.ItemColumns[i++] = item;
  }
  void Init(const char* target) { ASSERT_EQ(ado_.Init(0, target, &settings_, 1), 0); }
  void Write(Fields fields) { EXPECT_EQ(ado_.WritePrt(0, fields.data(), 20), 0); }

  std::string ErrorLog() const {
    return FileText(common_.path() / "Halvorik Scale Mfg" / "Tarvex_2_2" / "ADO_Err.txt");
  }
  int ErrorEntries() const {
    std::string log = ErrorLog();
    int n = 0;
    for (size_t at = log.find("Exception ["); at != std::string::npos;
         at = log.find("Exception [", at + 1)) {
      ++n;
    }
    return n;
  }

  std::string Sqlite(const std::string& sql) const { return tarvex::test::Sqlite(db_, sql); }
  std::string SqliteTarget() const { return "Driver=SQLite3;Database=" + db_.string(); }

  // The clock the plug-in spaces its connection attempts by.
  std::time_t now_ = std::time(nullptr);
  TempDir common_;
  ScopedEnv env_;
  TempDir data_;
  fs::path db_ = data_ / "scale.db";
  CCaptureSettings settings_;
  PluginLibrary ado_{"ADO"};
};

TEST_F(AdoPlugin, TheExampleCaptureBecomesItsRow) {
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT, Gross TEXT, Site TEXT);");
  Columns({"Ticket", "Gross", "Site=North"});
  Init(SqliteTarget().c_str());
  std::time_t before = std::time(nullptr);
  Write({"1021", "", "anything"});
  std::string row = Sqlite(
      "SELECT DateTime, Ticket, Gross IS NULL, Site, "
      "strftime('%s', DateTime, 'utc') FROM WTRECORDS;");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(row, m, std::regex("(" + kStamp + R"()\|1021\|1\|North\|(\d+)\n)")))
      << row;
  long stamped = std::stol(m[2]);
  EXPECT_GE(stamped, before - 1);
  EXPECT_LE(stamped, std::time(nullptr) + 1);
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(AdoPlugin, AFailedStatementIsOneLogEntryAndTheNextCaptureGoesIn) {
  struct Case {
    const char* name;
    const char* table;   // before the first capture
    const char* repair;  // between the captures
    const char* logged;  // the statement in the entry, after its time stamp
    const char* diagnostic;
  } cases[] = {
      {"missing table", "", "CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT, Site TEXT);",
       "','1021','North')", "no such table: WTRECORDS"},
      {"missing column", "CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT);",
       "ALTER TABLE WTRECORDS ADD COLUMN Site TEXT;", "','1021','North')",
       "table WTRECORDS has no column named Site"},
  };
  Columns({"Ticket", "Site=North"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(db_);
    fs::remove_all(common_ / "Halvorik Scale Mfg");
    Sqlite(c.table);
    Init(SqliteTarget().c_str());
    Write({"1021"});
    std::regex entry("Exception \\[INSERT INTO WTRECORDS \\(DateTime,Ticket,Site\\) VALUES\\('" +
                     kStamp + std::regex_replace(c.logged, std::regex(R"([()])"), R"(\$&)") +
                     "\\] Message : Unspecified error<br>\r\n"
                     "Code : 0x80004005<br>\r\n"
                     "Source : ODBC SQLite3<br>\r\n"
                     "Description : \\[HY000\\] \\[SQLite\\][^\r\n]*" +
                     c.diagnostic + "[^\r\n]*<br>\r\n");
    EXPECT_TRUE(std::regex_match(ErrorLog(), entry)) << ErrorLog();
    Sqlite(c.repair);
    Write({"1022"});
    EXPECT_EQ(Sqlite("SELECT Ticket, Site FROM WTRECORDS;"), "1022|North\n");
    EXPECT_EQ(ErrorEntries(), 1);
    ado_.DeInit(0);
  }
}

TEST_F(AdoPlugin, LayoutsThatCannotMatchTheTableAreLoggedWithTheirStatement) {
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT, B TEXT);");
  struct Case {
    const char* name;
    const char* date_column;
    std::initializer_list<const char*> columns;
    std::string statement;
  } cases[] = {
      {"empty print date/time column",
       "",
       {"Ticket"},
       R"(INSERT INTO WTRECORDS \(Ticket\) VALUES\(')" + kStamp + R"(','v1'\))"},
      {"= at position 0",
       "DateTime",
       {"=X", "B"},
       R"(INSERT INTO WTRECORDS \(DateTime,,B\) VALUES\(')" + kStamp + R"(','v1','v2'\))"},
  };
  int entries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.PrintDateTimeColumn = c.date_column;
    for (auto& column : settings_.ItemColumns) column.Empty();
    Columns(c.columns);
    Init(SqliteTarget().c_str());
    Write({"v1", "v2"});
    EXPECT_EQ(ErrorEntries(), ++entries);
    EXPECT_TRUE(std::regex_search(
        ErrorLog(), std::regex(std::string("Exception \\[") + c.statement + "\\] Message : ")))
        << ErrorLog();
  }
  EXPECT_EQ(Sqlite("SELECT count(*) FROM WTRECORDS;"), "0\n");
}

TEST_F(AdoPlugin, ValuesWithQuotesCommasLineBreaksAndNonAsciiAreStoredUnchangedInSqlite) {
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, A TEXT, B TEXT);");
  Columns({"A", "B"});
  Init(SqliteTarget().c_str());
  Write({kTricky.c_str(), "'"});
  auto hex = RunCommand({"sqlite3", db_.string(), "SELECT hex(A), B FROM WTRECORDS;"});
  std::string expected;
  char buf[3];
  for (unsigned char ch : kTricky) {
    std::snprintf(buf, sizeof buf, "%02X", ch);
    expected += buf;
  }
  EXPECT_EQ(hex.output, expected + "|'\n");
  EXPECT_EQ(ErrorLog(), "");
}

// While the database cannot be reached every ticket leaves its entry with its
// values, at once; a new connection is tried only 30 s after the last.
TEST_F(AdoPlugin, ADatabaseThatCannotOpenLogsEachTicketAndIsTriedEveryThirtySeconds) {
  fs::path folder = data_ / "later";
  db_ = folder / "scale.db";
  Columns({"Ticket"});
  Init(SqliteTarget().c_str());
  Write({"1"});
  EXPECT_EQ(ErrorEntries(), 2);
  EXPECT_TRUE(std::regex_search(
      ErrorLog(), std::regex("^Exception \\[Driver=SQLite3;Database=[^\\]]*\\] Message : ")))
      << ErrorLog();
  fs::create_directory(folder);
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT);");
  now_ += 29;
  Write({"2"});
  EXPECT_EQ(Sqlite("SELECT Ticket FROM WTRECORDS;"), "") << "tried before its time";
  now_ += 1;
  Write({"3"});
  EXPECT_EQ(Sqlite("SELECT Ticket FROM WTRECORDS;"), "3\n");
  EXPECT_EQ(ErrorEntries(), 3);
  for (const char* lost : {"1", "2"}) {
    EXPECT_TRUE(std::regex_search(
        ErrorLog(),
        std::regex("Exception \\[INSERT INTO WTRECORDS \\(DateTime,Ticket\\) VALUES\\('" + kStamp +
                   "','" + lost +
                   "'\\)\\] Message : Unspecified error<br>\r\n"
                   "Code : 0x80004005<br>\r\n"
                   "Source : ODBC SQLite3<br>\r\n"
                   "Description : \\[HY000\\] [^\r\n]*<br>\r\n")))
        << lost << "\n"
        << ErrorLog();
  }
}

TEST_F(AdoPlugin, AnEmptyTargetNeverConnects) {
  Columns({"Ticket"});
  Init("");
  Write({"1"});
  EXPECT_EQ(ErrorEntries(), 2) << "the connection and the ticket";
  EXPECT_NE(ErrorLog().find("Description : [IM002]"), std::string::npos) << ErrorLog();
}

// A full disk under the error log loses the tickets it cannot keep: that is
// said once per outage in the indicator's window and on standard error, and no
// torn entry stays behind.
TEST_F(AdoPlugin, AnErrorLogThatCannotBeWrittenIsSaidOncePerOutage) {
  std::vector<std::pair<int, std::string>> said;
  PluginNoteHandler old = SetPluginNoteHandler(
      [&](int instance, const char* text) { said.emplace_back(instance, text); });
  Columns({"Ticket"});
  Init("");
  const std::string kept = ErrorLog();
  ASSERT_EQ(ErrorEntries(), 1) << "the connection";
  tarvex::test::StderrPipe stderr_pipe;
  {
    tarvex::test::FileSizeLimit full(kept.size() + 10);
    for (const char* ticket : {"1", "2", "3"}) Write({ticket});
  }
  EXPECT_EQ(ErrorLog(), kept);
  Write({"4"});
  EXPECT_EQ(ErrorEntries(), 2);
  {
    tarvex::test::FileSizeLimit full(ErrorLog().size());
    Write({"5"});
  }
  const std::string err = stderr_pipe.Text();
  SetPluginNoteHandler(old);
  const std::string notice =
      "Error - Cannot write the error log [" +
      (common_.path() / "Halvorik Scale Mfg/Tarvex_2_2/ADO_Err.txt").string() + "] " +
      std::strerror(EFBIG);
  std::vector<std::pair<int, std::string>> notices;
  for (const auto& line : said) {
    if (line.second.rfind("Error - Cannot write", 0) == 0) notices.push_back(line);
  }
  const std::vector<std::pair<int, std::string>> twice = {{0, notice}, {0, notice}};
  EXPECT_EQ(notices, twice);
  EXPECT_EQ(CountOf(err, notice + "\r\n"), 2u) << err;
  // The tickets the log could not keep are kept nowhere else on disk either.
  for (const char* ticket : {"1", "2", "3", "5"}) {
    const std::string values = std::string("','") + ticket + "')";
    EXPECT_EQ(CountOf(err, values + "] Message : "), 1u) << err;
    size_t in_window = 0;
    for (const auto& [instance, line] : said) {
      if (instance == 0 &&
          line.rfind("Error - A ticket is kept nowhere on disk: INSERT INTO ", 0) == 0 &&
          line.ends_with(values)) {
        ++in_window;
      }
    }
    EXPECT_EQ(in_window, 1u) << ticket;
  }
}

// A disk that fills up under the database and its error log alike: each
// ticket is a row, an entry of the error log, or, where neither could keep it,
// on standard error and in the indicator's window with its values.
TEST_F(AdoPlugin, OnAFullDiskEveryTicketIsStoredLoggedOrSaidWithItsValues) {
  std::vector<std::string> said;
  PluginNoteHandler old =
      SetPluginNoteHandler([&](int, const char* text) { said.emplace_back(text); });
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT);");
  Columns({"Ticket"});
  Init(SqliteTarget().c_str());
  // Values large enough that a few pages of room fill up after some tickets.
  std::vector<std::string> tickets;
  for (int i = 0; i < 60; ++i) tickets.push_back("T" + std::to_string(i) + std::string(400, 'x'));
  tarvex::test::StderrPipe stderr_pipe;
  {
    tarvex::test::FileSizeLimit full(fs::file_size(db_) + 8192);
    for (const std::string& ticket : tickets) Write({ticket.c_str()});
  }
  const std::string err = stderr_pipe.Text();
  SetPluginNoteHandler(old);
  const std::string rows = Sqlite("SELECT Ticket FROM WTRECORDS;");
  const std::string log = ErrorLog();
  bool any_said = false;
  for (const std::string& ticket : tickets) {
    SCOPED_TRACE(ticket.substr(0, 4));
    const std::string quoted = "'" + ticket + "')";
    if (rows.find(ticket + "\n") != std::string::npos || CountOf(log, quoted) == 1) continue;
    any_said = true;
    EXPECT_EQ(CountOf(err, quoted + "] Message : "), 1u);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [&](const std::string& line) {
                              return line.rfind("Error - A ticket is kept nowhere on disk: ", 0) ==
                                         0 &&
                                     line.ends_with(quoted);
                            }),
              1);
  }
  EXPECT_TRUE(any_said) << "the error log took every ticket the database did not";
}

TEST_F(AdoPlugin, WithTheDataLinkPromptCancelledEachTicketIsLoggedWithWhy) {
  Columns({"Ticket"});
  AnswerNextModal([](QDialog* dialog) { dialog->reject(); });
  Init(nullptr);
  Write({"1"});
  EXPECT_EQ(ErrorEntries(), 1);
  EXPECT_NE(ErrorLog().find("VALUES('"), std::string::npos) << ErrorLog();
  EXPECT_NE(ErrorLog().find("','1')] Message : Unspecified error<br>\r\n"), std::string::npos)
      << ErrorLog();
  EXPECT_NE(ErrorLog().find("Description : No connection string: the data-link prompt was "
                            "cancelled<br>\r\n"),
            std::string::npos)
      << ErrorLog();
}

TEST_F(AdoPlugin, WithoutATargetTheDataLinkPromptBuildsTheConnection) {
  Sqlite("CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT);");
  Columns({"Ticket"});
  AnswerNextModal([&](QDialog* dialog) {
    auto* driver = Child<QComboBox>(dialog, "driver");
    driver->setCurrentIndex(driver->findText("SQLite3"));
    Child<QLineEdit>(dialog, "database")->setText(QString::fromStdString(db_.string()));
    dialog->accept();
  });
  Init(nullptr);
  Write({"77"});
  EXPECT_EQ(Sqlite("SELECT Ticket FROM WTRECORDS;"), "77\n");
}

class AdoPluginPostgres : public AdoPlugin {
 protected:
  AdoPluginPostgres() {
    server_.Psql(
        "CREATE TABLE WTRECORDS (DateTime TIMESTAMP, Ticket INTEGER, Gross TEXT, "
        "Site VARCHAR(5));");
    Columns({"Ticket", "Gross", "Site"});
  }
  PostgresServer server_;
};

TEST_F(AdoPluginPostgres, ATooLongValueIsOneEntryAndTheNextCaptureGoesIn) {
  Init(server_.ConnectionString().c_str());
  Write({"1", "g", "Northern"});
  Write({"2", "g", "North"});
  EXPECT_EQ(server_.Psql("SELECT Ticket, Site FROM WTRECORDS;"), "2|North\n");
  EXPECT_EQ(ErrorEntries(), 1);
  EXPECT_NE(ErrorLog().find("Description : [22001] "), std::string::npos) << ErrorLog();
  EXPECT_NE(ErrorLog().find("','1','g','Northern')] Message : Unspecified error<br>\r\n"),
            std::string::npos)
      << ErrorLog();
}

TEST_F(AdoPluginPostgres, ValuesAreStoredUnchanged) {
  Init(server_.ConnectionString().c_str());
  Write({"5", kTricky.c_str(), "'"});
  std::string expected = "5|";
  char buf[3];
  for (unsigned char ch : kTricky) {
    std::snprintf(buf, sizeof buf, "%02x", ch);
    expected += buf;
  }
  EXPECT_EQ(server_.Psql("SELECT Ticket, encode(convert_to(Gross,'UTF8'),'hex'), Site "
                         "FROM WTRECORDS;"),
            expected + "|'\n");
}

TEST_F(AdoPluginPostgres, BothCapturesArriveAcrossAServerRestart) {
  Init(server_.ConnectionString().c_str());
  Write({"1", "a", "N"});
  server_.Stop();
  server_.Start();
  Write({"2", "b", "N"});
  EXPECT_EQ(server_.Psql("SELECT Ticket, Gross FROM WTRECORDS ORDER BY Ticket;"), "1|a\n2|b\n");
  EXPECT_EQ(ErrorLog(), "");
}

// The database goes down for 40 s while a ticket comes every second, then comes
// back: each ticket is a row or an entry with its values, no ticket waits for a
// login, a new connection is tried at most every 30 s, and the connection
// string in the log never shows the password.
TEST_F(AdoPluginPostgres, EveryTicketOfAnOutageIsARowOrAnEntryWithItsValues) {
  const std::string target = server_.ConnectionString() + ";Password=hunter2";
  Init(target.c_str());
  auto write = [&](int ticket) {
    const std::string number = std::to_string(ticket);
    const auto start = std::chrono::steady_clock::now();
    Write({number.c_str(), "g", "N"});
    return std::chrono::steady_clock::now() - start;
  };
  write(1);
  server_.Stop();
  std::chrono::steady_clock::duration longest{};
  int ticket = 2;
  for (; ticket <= 41; ++ticket, ++now_) longest = std::max(longest, write(ticket));
  server_.Start();
  // Attempts failed at the first ticket of the outage and 30 s later; 10 s
  // after that a ticket is logged without one, and at 30 s the next attempt
  // finds the database again.
  write(ticket++);
  now_ += 20;
  write(ticket);
  // The stopped server refuses at once, so a ticket's time cannot show a login
  // tried for it: the counts of connection errors below do. The time is told,
  // and bounded only against a ticket that hangs.
  std::printf("longest ticket during the outage: %.1f ms\n",
              std::chrono::duration<double, std::milli>(longest).count());
  EXPECT_LT(longest, std::chrono::seconds(10));

  EXPECT_EQ(server_.Psql("SELECT Ticket FROM WTRECORDS ORDER BY Ticket;"),
            "1\n" + std::to_string(ticket) + "\n");
  const std::string log = ErrorLog();
  for (int lost = 2; lost < ticket; ++lost) {
    EXPECT_EQ(CountOf(log, "','" + std::to_string(lost) + "','g','N')] Message : "), 1u) << lost;
  }
  EXPECT_EQ(CountOf(log, "Exception [INSERT INTO WTRECORDS"), static_cast<size_t>(ticket - 2));
  EXPECT_EQ(CountOf(log, "Exception [Driver=PostgreSQL Unicode;"), 1u) << log;
  EXPECT_EQ(CountOf(log, ";PWD=;Password=****] Message : "), 1u) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

}  // namespace
