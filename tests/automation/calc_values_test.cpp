// Cells written through the automation members reach the saved file as the
// spreadsheet would store them, in the workbook's own format.
#include <fstream>

#include "automation/calc_fixture.h"
#include "support/comma_locale.h"

namespace tarvex::test {
namespace {

std::string Head(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  return bytes;
}

// A format code as a spreadsheet reads it: case and escaped blanks do not matter.
std::string Plain(const std::string& code) {
  std::string s;
  for (char c : code) {
    if (c != '\\') s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

struct FormatCase {
  const char* extension;
  std::string magic;  // the file's first bytes after saving
};

class SavedValues : public CalcAutomation, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SavedValues, KeepTheirKindAndTheWorkbookItsFormat) {
  const FormatCase& c = GetParam();
  auto path = dir_ / (std::string("book.") + c.extension);
  CopyBlankWorkbook(c.extension, path);
  {
    COleDispatchDriver book, sheet, range;
    Open(App(), path.string(), book);
    FirstSheet(book, sheet);
    Cell(sheet, "A6", range);
    Put(range, Number(VT_R8, 1234.5));
    Cell(sheet, "B6", range);
    range.InvokeHelper(xl::NumberFormat, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR,
                       "mm/dd/yy HH:MM:SS");
    Put(range, Number(VT_DATE, DateFromLocal(2017, 3, 5, 14, 5, 9)));
    Cell(sheet, "C6", range);
    Put(range, Text("Ticket 7"));
    Cell(sheet, "D6", range);
    Put(range, Text(" 00042 "));
    Cell(sheet, "E6", range);
    Put(range, Text("=1+1"));
    Cell(sheet, "F6", range);
    Put(range, Text("Gewicht \xc3\xa4"));  // UTF-8 stays UTF-8
    Save(book);
    Close(book, false);
  }
  EXPECT_EQ(Head(path, c.magic.size()), c.magic);
  auto cells = ReadSheet(path);
  ASSERT_EQ(cells.count("A6"), 1u);
  EXPECT_EQ(cells["A6"].kind, 'n');
  EXPECT_DOUBLE_EQ(cells["A6"].Number(), 1234.5);
  EXPECT_EQ(cells["B6"].kind, 'd');
  if (std::string(c.extension) != "ods") {
    EXPECT_NEAR(cells["B6"].Number(), 42799 + (14 * 3600 + 5 * 60 + 9) / 86400.0, 1e-9);
    EXPECT_EQ(Plain(cells["B6"].format), "mm/dd/yy hh:mm:ss");
  } else {
    EXPECT_EQ(cells["B6"].value, "2017-03-05T14:05:09");
  }
  EXPECT_EQ(cells["C6"].kind, 's');
  EXPECT_EQ(cells["C6"].value, "Ticket 7");
  EXPECT_EQ(cells["D6"].kind, 'n');
  EXPECT_DOUBLE_EQ(cells["D6"].Number(), 42);
  EXPECT_EQ(cells["E6"].kind, 's');
  EXPECT_EQ(cells["E6"].value, "=1+1");
  EXPECT_EQ(cells["F6"].value, "Gewicht \xc3\xa4");
  EXPECT_EQ(cells.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SavedValues,
                         ::testing::Values(FormatCase{"xls", "\xD0\xCF\x11\xE0"},
                                           FormatCase{"xlsx", "PK"}, FormatCase{"ods", "PK"}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_F(CalcAutomation, SavedXlsxAndOdsKeepTheirPackageType) {
  for (const char* ext : {"xlsx", "ods"}) {
    auto path = dir_ / (std::string("pkg.") + ext);
    CopyBlankWorkbook(ext, path);
    COleDispatchDriver book;
    Open(App(), path.string(), book);
    Save(book);
    Close(book, false);
    std::string bytes = Head(path, std::filesystem::file_size(path));
    if (std::string(ext) == "ods") {
      EXPECT_NE(bytes.find("application/vnd.oasis.opendocument.spreadsheet"), std::string::npos);
    } else {
      EXPECT_EQ(bytes.find("opendocument"), std::string::npos);
      EXPECT_NE(bytes.find("xl/workbook.xml"), std::string::npos);
    }
  }
}

TEST_F(CalcAutomation, Value2ReadsWhatCellsHold) {
  COleDispatchDriver book, sheet, range;
  Add(App(), book);
  FirstSheet(book, sheet);

  Cell(sheet, "B2", range);
  EXPECT_EQ(Value(range).vt, VT_EMPTY);
  Put(range, Number(VT_R8, 0));
  VARIANT zero = Value(range);
  EXPECT_EQ(zero.vt, VT_R8);
  EXPECT_EQ(zero.dblVal, 0);
  Put(range, Text("03/05/17 14:05:09"));
  VARIANT text = Value(range);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(text.bstrVal, "03/05/17 14:05:09");
  ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_DATE), S_OK);
  EXPECT_NEAR(text.date, 42799 + (14 * 3600 + 5 * 60 + 9) / 86400.0, 1e-9);
  Put(range, Text("Truck 12"));
  VARIANT word = Value(range);
  EXPECT_EQ(VariantChangeType(&word, &word, 0, VT_DATE), DISP_E_TYPEMISMATCH);
  Put(range, VARIANT());
  EXPECT_EQ(Value(range).vt, VT_EMPTY);
  Close(book, false);
}

struct NumberTextCase {
  const char* text;
  bool number;
  double value;
};

// Number texts read and written with a point under a locale whose decimal
// separator is the comma: a ticket's "1234.5" is stored as a number, and a
// number becomes text with its point.
TEST_F(CalcAutomation, NumberTextsUseThePointWhateverTheLocale) {
  ScopedCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this system (scripts/setup builds it)";
  ASSERT_TRUE(ScopedCommaLocale::WritesComma());

  const NumberTextCase cases[] = {
      {"1234.5", true, 1234.5}, {" -0.25 ", true, -0.25}, {"+7", true, 7},     {"1e3", true, 1000},
      {"12,5", false, 0},       {"0x10", false, 0},       {"inf", false, 0},   {"nan", false, 0},
      {"+-1", false, 0},        {"", false, 0},           {"1.5 kg", false, 0}};
  for (const NumberTextCase& c : cases) {
    VARIANT v = Text(c.text);
    HRESULT hr = VariantChangeType(&v, &v, 0, VT_R8);
    EXPECT_EQ(hr == S_OK, c.number) << c.text;
    if (c.number && hr == S_OK) {
      EXPECT_EQ(v.dblVal, c.value) << c.text;
    }
  }
  VARIANT number = Number(VT_R8, 1234.5);
  ASSERT_EQ(VariantChangeType(&number, &number, 0, VT_BSTR), S_OK);
  EXPECT_EQ(number.bstrVal, "1234.5");

  COleDispatchDriver book, sheet, range;
  Add(App(), book);
  FirstSheet(book, sheet);
  Cell(sheet, "C3", range);
  Put(range, Text("1234.5"));
  VARIANT stored = Value(range);
  comma.Restore();
  EXPECT_EQ(stored.vt, VT_R8);
  EXPECT_EQ(stored.dblVal, 1234.5);
  Close(book, false);
}

TEST_F(CalcAutomation, BadCellNamesAreTheSpreadsheetsError) {
  COleDispatchDriver book, sheet, range;
  Add(App(), book);
  FirstSheet(book, sheet);
  for (const char* name : {"6", "", "A0", "A1048577", "ABCD1", "A6B"}) {
    try {
      Cell(sheet, name, range);
      ADD_FAILURE() << "no error for \"" << name << "\"";
    } catch (const COleDispatchException& e) {
      EXPECT_EQ(e.m_wCode, 1004);
      EXPECT_NE(e.m_strDescription.str().find(name), std::string::npos);
    }
  }
  Close(book, false);
}

TEST_F(CalcAutomation, OpenFailuresAreReportedNeverAwaited) {
  auto garbage = dir_ / "garbage.xls";
  std::ofstream(garbage) << std::string(3000, '\x07');
  auto text = dir_ / "notes.txt";
  std::ofstream(text) << "a plain note\n";
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {(dir_ / "missing.xls").string(), "could not be found"},
      {(dir_ / "no_folder" / "book.xls").string(), "could not be found"},
      {dir_.path().string(), "could not be found"},
      {garbage.string(), "garbage.xls"},
      {text.string(), "notes.txt"},
  };
  for (const Case& c : cases) {
    COleDispatchDriver book;
    try {
      Open(App(), c.path, book);
      ADD_FAILURE() << c.path << " opened";
    } catch (const COleDispatchException& e) {
      EXPECT_NE(e.m_strDescription.str().find(c.says), std::string::npos) << e.m_strDescription;
    }
  }
}

}  // namespace
}  // namespace tarvex::test
