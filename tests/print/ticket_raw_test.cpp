// Tickets for a line printer: the job bytes that reach a raw queue of a real
// print server, the default printer, and a printer the server does not know.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/document_harness.h"
#include "support/print_server.h"

namespace {

using tarvex::test::DocumentHarness;
using tarvex::test::PrintServer;

class RawTicketTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.AddQueue("lines"));
    ASSERT_TRUE(server.AddQueue("office", true));
    h.doc.Settings.PrintOn = 1;
    h.doc.Settings.LinePrinter = 1;
    h.doc.Settings.Printer = "lines";
    const char* names[] = {"GROSS", "TARE", "NET"};
    for (int i = 0; i < 3; ++i) h.doc.ProfileBlock.Items[i].Name = names[i];
  }

  // Prints a capture whose item i holds values[i] (empty: no value).
  void Print(const std::vector<std::string>& values) {
    const char* pointers[DevProfileBlock::kItemCount] = {};
    for (size_t i = 0; i < values.size(); ++i) {
      if (!values[i].empty()) pointers[i] = values[i].c_str();
    }
    h.doc.PrintTicket(pointers);
  }

  PrintServer server;
  DocumentHarness h;
};

struct RawCase {
  const char* name;
  int column_names;
  std::vector<std::string> values;  // by item
  std::string job;
};

class RawTicketBytes : public RawTicketTest, public testing::WithParamInterface<RawCase> {};

TEST_P(RawTicketBytes, JobHoldsTheLinesAsSent) {
  h.doc.Settings.ColumnNames = GetParam().column_names;
  Print(GetParam().values);
  ASSERT_TRUE(server.WaitForJobs("lines", 1));
  const auto jobs = server.Jobs("lines");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "Tarvex Data Capture");
  EXPECT_EQ(jobs[0].bytes, GetParam().job);
  EXPECT_TRUE(server.Jobs("office").empty());
}

const std::string A(30, 'a'), B(30, 'b'), C(30, 'c'), Long(70, 'L'), V56(56, 'v');

INSTANTIATE_TEST_SUITE_P(
    Tickets, RawTicketBytes,
    testing::Values(
        // The line breaks after the value that takes it past 60 characters.
        RawCase{"ThreeValuesBreakAfterTheSecond",
                0,
                {A, B, C},
                "\r\n" + A + ", " + B + ", \r\n" + C + ", \r\n\r\n"},
        // Exactly 60 characters pending is not yet past the limit.
        RawCase{"SixtyCharactersStayOnTheLine", 0, {V56, "y"}, "\r\n" + V56 + ", y, \r\n\r\n\r\n"},
        RawCase{"EmptyCaptureStillPrintsItsBreaks", 0, {}, "\r\n\r\n\r\n"},
        RawCase{"NamesBeforeValuesAndGapsLeftOut",
                1,
                {"12.5 kg", "", "3.0 kg"},
                "\r\nGROSS:  12.5 kg, NET:  3.0 kg, \r\n\r\n"},
        // The last item has no separator after it.
        RawCase{"LongLastValueStandsAlone",
                0,
                {"1", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", Long},
                "\r\n1, " + Long + "\r\n\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RawTicketTest, DefaultPrinterIsTheServersDefault) {
  h.doc.Settings.Printer = "[Default Printer]";
  Print({"7 kg"});
  ASSERT_TRUE(server.WaitForJobs("office", 1));
  EXPECT_EQ(server.Jobs("office")[0].bytes, "\r\n7 kg, \r\n\r\n");
  EXPECT_TRUE(server.Jobs("lines").empty());
}

TEST_F(RawTicketTest, UnknownPrinterPrintsNothingAndSaysWhy) {
  h.doc.Settings.Printer = "NoSuchPrinter";
  Print({"7 kg"});
  EXPECT_EQ(h.CountLog("Could not print ticket on NoSuchPrinter: The printer name is invalid."), 1);
  EXPECT_FALSE(server.WaitForJobs("office", 1, std::chrono::milliseconds(300)));
  EXPECT_TRUE(server.Jobs("lines").empty());
}

TEST_F(RawTicketTest, StoppedPrintServerIsNamedAsTheReason) {
  server.Stop();
  Print({"7 kg"});
  EXPECT_EQ(h.CountLog("Could not print ticket on lines: The print server is unavailable."), 1)
      << (h.LogLines().empty() ? "" : h.LogLines().back());
}

TEST_F(RawTicketTest, QueueRefusingJobsIsNamedAsTheReason) {
  ASSERT_TRUE(server.Reject("lines"));
  Print({"7 kg"});
  EXPECT_EQ(h.LogLines(),
            std::vector<std::string>{"Could not print ticket on lines: The device is not ready."});
  EXPECT_FALSE(server.WaitForJobs("lines", 1, std::chrono::milliseconds(300)));
}

// A server that takes the job's start and then refuses its text part way: the
// ticket is reported once, and the next one that fits prints whole. The server
// closes the connection as it refuses; when that overtakes its answer the
// client sees only the broken connection.
TEST(RawTicketFailingMidJob, IsReportedOnceAndTheNextTicketPrints) {
  PrintServer server(4096);
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.AddQueue("lines"));
  DocumentHarness h;
  h.doc.Settings.LinePrinter = 1;
  h.doc.Settings.Printer = "lines";
  const std::string big(3000, 'x');
  const char* values[DevProfileBlock::kItemCount] = {big.c_str(), big.c_str(), big.c_str()};
  h.doc.PrintTicket(values);
  ASSERT_EQ(h.LogLines().size(), 1u);
  EXPECT_THAT(h.LogLines()[0],
              testing::AnyOf("Could not print ticket on lines: File too large",
                             "Could not print ticket on lines: The print server is unavailable."));

  values[0] = "7 kg";
  values[1] = values[2] = nullptr;
  h.doc.PrintTicket(values);
  ASSERT_TRUE(server.WaitForJobs("lines", 1));
  EXPECT_EQ(server.Jobs("lines")[0].bytes, "\r\n7 kg, \r\n\r\n");
  EXPECT_EQ(h.LogLines().size(), 1u);
}

}  // namespace
