// The printer list and the default printer as a real print server gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/printer_names.h"
#include "platform/print/winspool.h"
#include "support/print_server.h"

namespace {

using tarvex::test::PrintServer;

std::vector<std::string> Names(DWORD level) {
  DWORD needed = 0, returned = 0;
  // First the size, as callers ask: with no printers there is nothing to ask for.
  if (EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, nullptr, 0,
                    &needed, &returned)) {
    EXPECT_EQ(returned, 0u);
    return {};
  }
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  std::vector<std::string> names;
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, buffer.data(),
                     needed, &needed, &returned)) {
    ADD_FAILURE() << "enumeration failed: " << GetLastError();
    return names;
  }
  for (DWORD i = 0; i < returned; ++i) {
    names.push_back(level == 4 ? reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName
                               : reinterpret_cast<PRINTER_INFO_1A*>(buffer.data())[i].pName);
  }
  return names;
}

TEST(PrinterList, ListsEveryQueueAndTheDefault) {
  PrintServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  DWORD size = 0;
  EXPECT_FALSE(GetDefaultPrinterA(nullptr, &size)) << "no default yet";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(Names(4).empty());

  ASSERT_TRUE(server.AddQueue("bench"));
  ASSERT_TRUE(server.AddQueue("office", true));
  const std::vector<std::string> want = {"bench", "office"};
  EXPECT_EQ(Names(4), want);
  EXPECT_EQ(Names(1), want);

  size = 0;
  EXPECT_FALSE(GetDefaultPrinterA(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(size, 7u);
  std::vector<char> name(size);
  ASSERT_TRUE(GetDefaultPrinterA(name.data(), &size));
  EXPECT_STREQ(name.data(), "office");
}

TEST(PrinterList, SetupDialogListHasTheQueuesAndSaysWhetherThereIsADefault) {
  PrintServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  std::vector<CString> names = {"stale"};
  bool has_default = true;
  ASSERT_TRUE(ListPrinters(&names, &has_default));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(has_default);

  ASSERT_TRUE(server.AddQueue("bench"));
  ASSERT_TRUE(ListPrinters(&names, &has_default));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "bench");
  EXPECT_FALSE(has_default);
  ASSERT_TRUE(server.AddQueue("office", true));
  ASSERT_TRUE(ListPrinters(&names, &has_default));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "office");
  EXPECT_TRUE(has_default);
}

}  // namespace
