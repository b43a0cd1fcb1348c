// The printer list of the indicator setup comes from a real print server:
// "[Default Printer]" first when it has a default, then every queue.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "dialogs/inddialog.h"
#include "resources/dialog_templates.h"
#include "support/print_server.h"

namespace tarvex::test {
namespace {

TEST(SetupPrinterList, DefaultFirstThenEveryQueueAndTheRecordsPrinterChosen) {
  PrintServer cups;
  ASSERT_TRUE(cups.ok()) << cups.error();
  ASSERT_TRUE(cups.AddQueue("Office"));
  ASSERT_TRUE(cups.AddQueue("Weighbridge", true));
  CAppConfig config;
  CIndDialog dialog(config);
  dialog.Records[1].Printer = "Weighbridge";
  dialog.Records[1].PrintOn = 1;
  RunDialog(dialog, [](QDialog* box) {
    auto entries = Entries(box, IDC_IND_PRINTER);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "[Default Printer]");
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 1, entries.end()),
              (std::vector<std::string>{"Office", "Weighbridge"}));
    EXPECT_EQ(Text(box, IDC_IND_PRINTER), "[Default Printer]");
    SelectTab(box, IDC_IND_TABS, 1);
    EXPECT_EQ(Text(box, IDC_IND_PRINTER), "Weighbridge");
    EXPECT_TRUE(Enabled(box, IDC_IND_PRINTER));
    ChooseText(box, IDC_IND_PRINTER, "Office");
    Click(box, IDCANCEL);
  });
  // Choosing a printer stores the tab's printing fields at once.
  EXPECT_EQ(dialog.Records[1].Printer, "Office");
}

TEST(SetupPrinterList, NoDefaultNoDefaultEntry) {
  PrintServer cups;
  ASSERT_TRUE(cups.ok()) << cups.error();
  ASSERT_TRUE(cups.AddQueue("Office"));
  CAppConfig config;
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(Entries(box, IDC_IND_PRINTER), (std::vector<std::string>{"Office"}));
    Click(box, IDCANCEL);
  });
}

}  // namespace
}  // namespace tarvex::test
