// Reads a saved workbook without the office (Debian's xlrd for .xls, the file's
// own XML for .xlsx and .ods), so tests check what reached the file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tarvex::test {

struct SheetCell {
  char kind = 0;       // 'n' number, 's' text, 'd' a number shown as a date
  std::string value;   // the text, or the number as Python prints a float
  std::string format;  // the cell's number format code
  double Number() const { return std::stod(value); }
  // The format code as the office shows it: an office running in a language
  // whose date separator is not "/" stores "mm\/dd\/yy", escaping the slashes.
  std::string ShownFormat() const {
    std::string shown;
    for (char c : format) {
      if (c != '\\') shown += c;
    }
    return shown;
  }
};

// Cells of the first sheet by name ("A6"); empty cells are absent. Fails the
// current test (and returns nothing) when the file cannot be read.
std::map<std::string, SheetCell> ReadSheet(const std::filesystem::path& workbook);

// A copy of the empty workbook of type `extension` ("xls", "xlsx", "ods") at `to`.
void CopyBlankWorkbook(const std::string& extension, const std::filesystem::path& to);

}  // namespace tarvex::test
