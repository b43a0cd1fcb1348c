// Tickets drawn on a page: the job a real print server receives is a PDF
// document whose text holds one line per value, in item order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/document_harness.h"
#include "support/print_server.h"

namespace {

using tarvex::test::DocumentHarness;
using tarvex::test::PrintServer;

// The text of a PDF document, as pdftotext reads it.
std::string PdfText(const std::string& pdf, const tarvex::test::TempDir& dir) {
  const std::string in = (dir / "ticket.pdf").string();
  const std::string out = (dir / "ticket.txt").string();
  std::ofstream(in, std::ios::binary) << pdf;
  const std::string command = "pdftotext -layout '" + in + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return "(pdftotext failed)";
  std::ifstream file(out);
  // Spacing within a line is the reader's guess: runs of blanks count as one.
  std::string text;
  for (char c : std::string(std::istreambuf_iterator<char>(file), {})) {
    if (c == ' ' && !text.empty() && text.back() == ' ') continue;
    text += c;
  }
  return text;
}

TEST(PageTicket, DrawsOneLinePerValueWithItsName) {
  PrintServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.AddQueue("office", true));
  DocumentHarness h;
  h.doc.Settings.PrintOn = 1;
  h.doc.Settings.LinePrinter = 0;
  h.doc.Settings.ColumnNames = 1;
  h.doc.Settings.Printer = "[Default Printer]";
  h.doc.ProfileBlock.Items[0].Name = "GROSS";
  h.doc.ProfileBlock.Items[2].Name = "NET";
  h.doc.ProfileBlock.Items[7].Name = "TRUCK";
  const char* values[DevProfileBlock::kItemCount] = {};
  values[0] = "12.5 kg";
  values[2] = "3.0 kg";
  values[7] = "AB-123";
  h.doc.PrintTicket(values);

  ASSERT_TRUE(server.WaitForJobs("office", 1, std::chrono::milliseconds(10000)));
  const auto job = server.Jobs("office")[0];
  EXPECT_EQ(job.title, "Tarvex Data Capture");
  ASSERT_EQ(job.bytes.rfind("%PDF", 0), 0u) << "a PDF document";
  const std::string text = PdfText(job.bytes, h.folder);
  const size_t gross = text.find("GROSS: 12.5 kg");
  const size_t net = text.find("NET: 3.0 kg");
  const size_t truck = text.find("TRUCK: AB-123");
  ASSERT_NE(gross, std::string::npos) << text;
  ASSERT_NE(net, std::string::npos) << text;
  ASSERT_NE(truck, std::string::npos) << text;
  EXPECT_LT(gross, net);
  EXPECT_LT(net, truck);
  // Each value on its own line.
  EXPECT_NE(text.substr(gross, net - gross).find('\n'), std::string::npos);
  EXPECT_NE(text.substr(net, truck - net).find('\n'), std::string::npos);
  EXPECT_TRUE(h.LogLines().empty());

  // A printer the server does not know: no page, and the log says why.
  h.doc.Settings.Printer = "NoSuchPrinter";
  h.doc.PrintTicket(values);
  EXPECT_EQ(h.CountLog("Could not print ticket on NoSuchPrinter: The printer name is invalid."), 1);
  EXPECT_FALSE(server.WaitForJobs("office", 2, std::chrono::milliseconds(300)));
}

}  // namespace
