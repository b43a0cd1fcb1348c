// The DDE callback and the documents' handlers behind it, on open documents of
// the document list: connects, requests in both formats, advise loops whose
// first value follows the start transaction, and the transactions refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/mainfrm.h"
#include "support/advise_recorder.h"
#include "support/dde_topic.h"
#include "support/document_harness.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::AdviseRecorder;
using tarvex::test::DocumentHarness;

class DdeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DdeInitializeA(&DdeInst, &DdeCallback, CBF_FAIL_POKES, 0), DMLERR_NO_ERROR);
    DdeServiceHsz = DdeCreateStringHandleA(DdeInst, "TARVEX", CP_WINANSI);
    DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
    DdeSetAdviseSink(DdeInst, &sink);
  }
  void TearDown() override {
    for (auto& h : docs) RemoveDocFromList(&h->doc);
    docs.clear();
    DdeUninitialize(DdeInst);
    DdeInst = 0;
    DdeServiceHsz = nullptr;
  }

  // A started document on `topic`, in the document list.
  CTessmarkDoc& Open(const char* topic) {
    docs.push_back(std::make_unique<DocumentHarness>());
    CTessmarkDoc& doc = docs.back()->doc;
    tarvex::test::MakeDdeTopic(doc, topic, true);
    return doc;
  }

  HSZ Hsz(const char* text) {
    HSZ h = DdeCreateStringHandleA(DdeInst, text, CP_WINANSI);
    made.push_back(h);
    return h;
  }
  HDDEDATA Call(UINT type, UINT fmt, const char* topic, const char* item_or_service) {
    return DdeCallback(type, fmt, nullptr, topic ? Hsz(topic) : nullptr,
                       item_or_service ? Hsz(item_or_service) : nullptr, nullptr, 0, 0);
  }
  static std::vector<BYTE> Bytes(HDDEDATA h) {
    std::vector<BYTE> out;
    DdeCopyData(h, out);
    DdeFreeDataHandle(h);
    return out;
  }

  std::vector<std::unique_ptr<DocumentHarness>> docs;
  std::vector<HSZ> made;
  AdviseRecorder sink;
};

TEST_F(DdeServerTest, ConnectNeedsTheServiceAndAnOpenTopic) {
  struct Case {
    const char* label;
    const char* topic;
    const char* service;
    bool accepted;
  };
  const Case before[] = {
      {"topic not open yet", "Scale1", "TARVEX", false},
  };
  for (const Case& c : before) {
    EXPECT_EQ(Call(XTYP_CONNECT, 0, c.topic, c.service) != nullptr, c.accepted) << c.label;
  }
  Open("Scale1");
  const Case after[] = {
      {"service and open topic", "Scale1", "TARVEX", true},
      {"names compare without case", "SCALE1", "tarvex", true},
      {"other service", "Scale1", "OTHER", false},
      {"wild topic", nullptr, "TARVEX", false},
      {"wild service", "Scale1", nullptr, false},
      {"unknown topic", "Scale2", "TARVEX", false},
  };
  for (const Case& c : after) {
    EXPECT_EQ(Call(XTYP_CONNECT, 0, c.topic, c.service) != nullptr, c.accepted) << c.label;
  }
}

TEST_F(DdeServerTest, RequestsAnswerInTextAndXlTable) {
  CTessmarkDoc& doc = Open("Scale1");
  static_cast<CDDEItemDbl*>(doc.Items[ItemWT])->Value = 12.5;
  std::vector<BYTE> wt_block = {0x10, 0, 4, 0, 1, 0, 1, 0, 1, 0, 8, 0};
  double v = 12.5;
  wt_block.insert(wt_block.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 8);
  struct Case {
    const char* label;
    UINT type;
    UINT format;
    const char* topic;
    const char* item;
    std::vector<BYTE> answer;  // empty: refused
  };
  const Case cases[] = {
      {"WT as text", XTYP_REQUEST, CF_TEXT, "Scale1", "WT", {'1', '2', '.', '5', 0}},
      {"WT as XlTable", XTYP_REQUEST, XlTableFormat, "Scale1", "wt", wt_block},
      {"advise request renders the same",
       XTYP_ADVREQ,
       CF_TEXT,
       "Scale1",
       "WT",
       {'1', '2', '.', '5', 0}},
      {"STAT with no flag: two blanks", XTYP_REQUEST, CF_TEXT, "Scale1", "STAT", {' ', ' ', 0}},
      {"other format refused", XTYP_REQUEST, 2, "Scale1", "WT", {}},
      {"unknown item refused", XTYP_REQUEST, CF_TEXT, "Scale1", "WEIGHT", {}},
      {"unknown topic refused", XTYP_REQUEST, CF_TEXT, "Scale9", "WT", {}},
      {"poke not served", XTYP_POKE, CF_TEXT, "Scale1", "WT", {}},
  };
  for (const Case& c : cases) {
    HDDEDATA h = Call(c.type, c.format, c.topic, c.item);
    if (c.answer.empty()) {
      EXPECT_EQ(h, nullptr) << c.label;
    } else {
      EXPECT_EQ(Bytes(h), c.answer) << c.label;
    }
  }
}

TEST_F(DdeServerTest, AdviseStartDeliversTheFirstValueAfterTheTransaction) {
  CTessmarkDoc& doc = Open("Scale1");
  static_cast<CDDEItemInt*>(doc.Items[ItemCNT])->Value = 37;
  EXPECT_NE(Call(XTYP_ADVSTART, CF_TEXT, "Scale1", "CNT"), nullptr);
  EXPECT_EQ(doc.Items[ItemCNT]->AdviseActive, 1);
  EXPECT_TRUE(sink.advised.empty());  // not inside the start transaction
  ASSERT_TRUE(docs[0]->loop.RunUntil([&] { return !sink.advised.empty(); }, 2000ms));
  EXPECT_EQ(sink.advised, std::vector<std::string>{"CNT"});
  // The client's request for the advised value gets the count.
  EXPECT_EQ(Bytes(Call(XTYP_ADVREQ, CF_TEXT, "Scale1", "CNT")), (std::vector<BYTE>{'3', '7', 0}));

  EXPECT_EQ(Call(XTYP_ADVSTART, CF_TEXT, "Scale1", "NOPE"), nullptr);
  EXPECT_EQ(Call(XTYP_ADVSTART, 2, "Scale1", "CNT"), nullptr);
  EXPECT_EQ(Call(XTYP_ADVSTART, CF_TEXT, "Scale9", "CNT"), nullptr);
  EXPECT_FALSE(doc.OnDdeAdviseStop(CF_TEXT, Hsz("NOPE")));
  EXPECT_TRUE(doc.OnDdeAdviseStop(XlTableFormat, Hsz("cnt")));
  EXPECT_EQ(doc.Items[ItemCNT]->AdviseActive, 0);
  Call(XTYP_ADVSTOP, CF_TEXT, "Scale1", "CNT");  // no result is used
}

TEST_F(DdeServerTest, ExecuteIsAcceptedAndIgnored) {
  CTessmarkDoc& doc = Open("Scale1");
  const BYTE command[] = "[ZERO]";
  HDDEDATA data = DdeCreateDataHandle(DdeInst, command, sizeof command, 0, nullptr, CF_TEXT, 0);
  EXPECT_EQ(DdeCallback(XTYP_EXECUTE, CF_TEXT, nullptr, Hsz("Scale1"), nullptr, data, 0, 0),
            reinterpret_cast<HDDEDATA>(1));
  DdeFreeDataHandle(data);
  EXPECT_EQ(static_cast<CDDEItemDbl*>(doc.Items[ItemWT])->Value, 0.0);
}

TEST_F(DdeServerTest, SameTopicTwiceReachesTheFirstOpened) {
  CTessmarkDoc& first = Open("Scale1");
  CTessmarkDoc& second = Open("scale1");
  static_cast<CDDEItemDbl*>(first.Items[ItemWT])->Value = 1;
  static_cast<CDDEItemDbl*>(second.Items[ItemWT])->Value = 2;
  EXPECT_EQ(Bytes(Call(XTYP_REQUEST, CF_TEXT, "SCALE1", "WT")), (std::vector<BYTE>{'1', 0}));
}

}  // namespace
