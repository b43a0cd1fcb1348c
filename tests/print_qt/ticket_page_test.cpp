// Tickets drawn on a page: the job a real print server receives is a PDF
// document whose text holds one line per value, in item order; a job the
// server refuses is said once, with the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/document_harness.h"
#include "support/print_server.h"

namespace {

using tarvex::test::DocumentHarness;
using tarvex::test::PrintServer;

// One word of a PDF page as pdftotext places it, in points.
struct Word {
  std::string text;
  double left;
  double right;
  double top;
};

// The words of a PDF document in reading order; one "(pdftotext failed)" word
// when it cannot be read.
std::vector<Word> PdfWords(const std::string& pdf, const tarvex::test::TempDir& dir) {
  const std::string in = (dir / "ticket.pdf").string();
  const std::string out = (dir / "ticket.html").string();
  std::ofstream(in, std::ios::binary) << pdf;
  const std::string command = "pdftotext -bbox '" + in + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return {{"(pdftotext failed)", 0, 0, 0}};
  std::ifstream file(out);
  const std::string html(std::istreambuf_iterator<char>(file), {});
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator m(html.begin(), html.end(), word), end; m != end; ++m) {
    words.push_back({(*m)[4], std::stod((*m)[1]), std::stod((*m)[3]), std::stod((*m)[2])});
  }
  return words;
}

// The words put together line by line, one blank between words.
std::vector<std::string> Lines(const std::vector<Word>& words) {
  std::vector<std::string> lines;
  double top = -1;
  for (const Word& w : words) {
    if (lines.empty() || w.top != top) {
      lines.push_back(w.text);
      top = w.top;
    } else {
      lines.back() += " " + w.text;
    }
  }
  return lines;
}

class PageTicket : public testing::Test {
 protected:
  void SetUp() override {
    h.doc.Settings.PrintOn = 1;
    h.doc.Settings.LinePrinter = 0;
    h.doc.Settings.Printer = "[Default Printer]";
    h.doc.ProfileBlock.Items[0].Name = "GROSS";
    h.doc.ProfileBlock.Items[2].Name = "NET";
    h.doc.ProfileBlock.Items[7].Name = "TRUCK";
    values[0] = "12.5 kg";
    values[2] = "3.0 kg";
    values[7] = "AB-123";
  }
  // Starts a server whose default queue is "office".
  void Serve(PrintServer& server) {
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.AddQueue("office", true));
  }
  // The only job "office" printed, as its lines of words.
  std::vector<Word> PrintedWords(const PrintServer& server) {
    if (!server.WaitForJobs("office", 1, std::chrono::milliseconds(10000))) return {};
    const auto jobs = server.Jobs("office");
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Tarvex Data Capture");
    EXPECT_EQ(jobs[0].bytes.rfind("%PDF", 0), 0u) << "a PDF document";
    return PdfWords(jobs[0].bytes, h.folder);
  }

  DocumentHarness h;
  const char* values[DevProfileBlock::kItemCount] = {};
};

TEST_F(PageTicket, DrawsOneLinePerValueWithItsNameAndTwoBlanks) {
  PrintServer server;
  Serve(server);
  h.doc.Settings.ColumnNames = 1;
  h.doc.PrintTicket(values);
  const auto words = PrintedWords(server);
  EXPECT_EQ(Lines(words),
            (std::vector<std::string>{"GROSS: 12.5 kg", "NET: 3.0 kg", "TRUCK: AB-123"}));
  // "GROSS:  12.5 kg": the gap after the colon is two blanks, the one in the value one.
  ASSERT_GE(words.size(), 3u);
  const double after_colon = words[1].left - words[0].right;
  const double one_blank = words[2].left - words[1].right;
  EXPECT_NEAR(after_colon / one_blank, 2.0, 0.3) << after_colon << " against " << one_blank;
  EXPECT_TRUE(h.LogLines().empty());

  // A printer the server does not know: no page, and the log says why.
  h.doc.Settings.Printer = "NoSuchPrinter";
  h.doc.PrintTicket(values);
  EXPECT_EQ(h.CountLog("Could not print ticket on NoSuchPrinter: The printer name is invalid."), 1);
  EXPECT_FALSE(server.WaitForJobs("office", 2, std::chrono::milliseconds(300)));
}

TEST_F(PageTicket, NamesOffDrawsTheValuesAlone) {
  PrintServer server;
  Serve(server);
  h.doc.Settings.ColumnNames = 0;
  h.doc.PrintTicket(values);
  EXPECT_EQ(Lines(PrintedWords(server)), (std::vector<std::string>{"12.5 kg", "3.0 kg", "AB-123"}));
  EXPECT_TRUE(h.LogLines().empty());
}

// The page is drawn and then refused by the spooler: said once, nothing printed.
TEST_F(PageTicket, QueueRefusingJobsIsNamedAsTheReason) {
  PrintServer server;
  Serve(server);
  ASSERT_TRUE(server.Reject("office"));
  h.doc.PrintTicket(values);
  EXPECT_EQ(h.LogLines(),
            std::vector<std::string>{"Could not print ticket on office: The device is not ready."});
  EXPECT_FALSE(server.WaitForJobs("office", 1, std::chrono::milliseconds(300)));
}

// A server that refuses the page's document part way through its sending (see
// the raw ticket's case for the two reasons).
TEST_F(PageTicket, PageRefusedPartWayIsReportedOnce) {
  PrintServer server(2048);
  Serve(server);
  h.doc.PrintTicket(values);
  ASSERT_EQ(h.LogLines().size(), 1u);
  EXPECT_THAT(h.LogLines()[0],
              testing::AnyOf("Could not print ticket on office: File too large",
                             "Could not print ticket on office: The print server is unavailable."));
  EXPECT_FALSE(server.WaitForJobs("office", 1, std::chrono::milliseconds(300)));
}

}  // namespace
