// The statement of a capture: the column list, the values in order and the
// text the error log shows, over layouts that a user can set.
#include <gtest/gtest.h>

#include <array>

#include "Tarvex_ADO/ado_statement.h"
#include "platform/ado/connection_string.h"

namespace {

struct StatementCase {
  const char* name;
  const char* date_column;
  std::array<const char*, 4> item_columns;  // the rest stay empty
  std::array<const char*, 4> fields;
  const char* logged;
  const char* command;
};

const StatementCase kCases[] = {
    {"example",
     "DateTime",
     {"Ticket", "Gross", "Site=North", ""},
     {"1021", "", "anything", "x"},
     "INSERT INTO WTRECORDS (DateTime,Ticket,Gross,Site) "
     "VALUES('2017-05-24 09:31:41','1021',NULL,'North')",
     "INSERT INTO WTRECORDS (DateTime,Ticket,Gross,Site) VALUES(?,?,?,?)"},
    {"constant whatever the field, even NULL",
     "D",
     {"Site=North", "", "", ""},
     {nullptr, nullptr, nullptr, nullptr},
     "INSERT INTO WTRECORDS (D,Site) VALUES('2017-05-24 09:31:41','North')",
     "INSERT INTO WTRECORDS (D,Site) VALUES(?,?)"},
    {"empty date column: one value more than names",
     "",
     {"Ticket", "", "", ""},
     {"7", nullptr, nullptr, nullptr},
     "INSERT INTO WTRECORDS (Ticket) VALUES('2017-05-24 09:31:41','7')",
     "INSERT INTO WTRECORDS (Ticket) VALUES(?,?)"},
    {"= at position 0: empty name, value from the field",
     "D",
     {"=X", "B", "", ""},
     {"f1", "f2", nullptr, nullptr},
     "INSERT INTO WTRECORDS (D,,B) VALUES('2017-05-24 09:31:41','f1','f2')",
     "INSERT INTO WTRECORDS (D,,B) VALUES(?,?,?)"},
    {"first = splits; the rest is the constant",
     "D",
     {"", "", "", "Mode=a=b"},
     {"1", "2", "3", "4"},
     "INSERT INTO WTRECORDS (D,Mode) VALUES('2017-05-24 09:31:41','a=b')",
     "INSERT INTO WTRECORDS (D,Mode) VALUES(?,?)"},
};

TEST(AdoStatement, LayoutsGiveTheirStatement) {
  for (const StatementCase& c : kCases) {
    CCaptureSettings settings;
    settings.PrintDateTimeColumn = c.date_column;
    for (auto& column : settings.ItemColumns) column.Empty();
    for (size_t i = 0; i < c.item_columns.size(); ++i) settings.ItemColumns[i] = c.item_columns[i];
    const char* fields[20] = {};
    for (size_t i = 0; i < c.fields.size(); ++i) fields[i] = c.fields[i];

    CString columns = BuildColumnList(settings);
    std::vector<const char*> values;
    CollectInsertValues(values, "2017-05-24 09:31:41", settings, fields, 20);
    EXPECT_EQ(LoggedInsertText("WTRECORDS", columns, values).str(), c.logged) << c.name;
    EXPECT_EQ(BuildInsertCommand("WTRECORDS", columns, settings, 20).str(), c.command) << c.name;
  }
}

TEST(AdoStatement, CountBeyondTwentyUsesTwentyAndFewerFieldsLeaveTheRestOut) {
  CCaptureSettings settings;
  settings.PrintDateTimeColumn = "D";
  for (int i = 0; i < 20; ++i) settings.ItemColumns[i].Format("C%d", i + 1);
  const char* fields[25] = {};
  std::vector<const char*> values;
  CollectInsertValues(values, "t", settings, fields, 25);
  EXPECT_EQ(values.size(), 21u);
  CollectInsertValues(values, "t", settings, fields, 2);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(BuildInsertCommand("T", BuildColumnList(settings), settings, 2).str(),
            "INSERT INTO T (D,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14,C15,C16,C17,C18,C19,"
            "C20) VALUES(?,?,?)");
}

TEST(AdoConnectionString, BuiltFromTheFieldsAndShownWithoutPassword) {
  struct Case {
    DataLinkFields fields;
    const char* built;
    const char* shown;
  } cases[] = {
      {{"SQLite3", "", "/srv/scale.db", "", "", "", ""},
       "Driver=SQLite3;Database=/srv/scale.db",
       "Driver=SQLite3;Database=/srv/scale.db"},
      {{"PostgreSQL Unicode", "", "scales", "db.local", "5432", "tarvex", "se;cret"},
       "Driver=PostgreSQL Unicode;Database=scales;Servername=db.local;Port=5432;UID=tarvex;"
       "PWD={se;cret}",
       "Driver=PostgreSQL Unicode;Database=scales;Servername=db.local;Port=5432;UID=tarvex;"
       "PWD=****"},
      {{"SQLite3", "Scales", "", "", "", "", "pw"}, "DSN=Scales;PWD=pw", "DSN=Scales;PWD=****"},
  };
  for (const Case& c : cases) {
    CString built = BuildConnectionString(c.fields);
    EXPECT_EQ(built.str(), c.built);
    EXPECT_EQ(WithoutPassword(built).str(), c.shown);
  }
  EXPECT_EQ(ConnectionStringValue("driver = {PostgreSQL Unicode} ;PWD=x", "DRIVER").str(),
            "PostgreSQL Unicode");
  EXPECT_EQ(ConnectionStringValue("Database=a", "Driver").str(), "");
}

// Connection strings are typed in by hand too: the password is hidden under
// either of its keys, in any case and spacing, braced or not.
TEST(AdoConnectionString, ThePasswordIsHiddenWhateverItsKeyIsSpelled) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"DSN=S;pwd=a1", "DSN=S;pwd=****"},
      {"DSN=S;Password=b2;UID=u", "DSN=S;Password=****;UID=u"},
      {"DSN=S; PASSWORD = {c;3} ;UID=u", "DSN=S; PASSWORD =****;UID=u"},
      {"PassWord=d4", "PassWord=****"},
      {"DSN=S;PWD=", "DSN=S;PWD="},
      {"DSN=S;PasswordFile=/p", "DSN=S;PasswordFile=/p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutPassword(c.typed).str(), c.shown) << c.typed;
  }
}

}  // namespace
