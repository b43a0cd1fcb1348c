#include "workbook_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace tarvex::test {

std::map<std::string, SheetCell> ReadSheet(const std::filesystem::path& workbook) {
  std::map<std::string, SheetCell> cells;
  std::string command = "/usr/bin/python3 '" TARVEX_SOURCE_DIR
                        "/tests/support/read_workbook.py' '" +
                        workbook.string() + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    ADD_FAILURE() << "cannot run the workbook reader";
    return cells;
  }
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  int status = pclose(out);
  if (status != 0) {
    ADD_FAILURE() << "reading " << workbook << " failed:\n" << text;
    return cells;
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, kind, value, format;
    std::getline(fields, name, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, value, '\t');
    std::getline(fields, format, '\t');
    cells[name] = SheetCell{kind.empty() ? '?' : kind[0], value, format};
  }
  return cells;
}

void CopyBlankWorkbook(const std::string& extension, const std::filesystem::path& to) {
  std::filesystem::copy_file(
      std::filesystem::path(TARVEX_SOURCE_DIR) / "tests/support/workbooks" / ("blank." + extension),
      to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace tarvex::test
