// The document list: joined at start, left at close, searched by topic and index.
#include "app/doclist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "indicator/tessmarkdoc.h"

namespace {

// Each test gets its own DDEML instance, and topics are string handles made in it.
class DocList : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DdeInitializeA(&inst_, nullptr, 0, 0), DMLERR_NO_ERROR); }
  // The list is freed first. Each document's topic handle is then cleared before the documents are
  // destroyed, and only after that is the instance that made the handles uninitialized.
  void TearDown() override {
    FreeDocList();
    for (auto& d : docs_) d->TopicHsz = nullptr;
    docs_.clear();
    DdeUninitialize(inst_);
  }
  CTessmarkDoc* Make(const char* topic, int index) {
    docs_.push_back(std::make_unique<CTessmarkDoc>());
    CTessmarkDoc* doc = docs_.back().get();
    doc->TopicHsz = DdeCreateStringHandleA(inst_, topic, CP_WINANSI);
    doc->IndicatorIndex = index;
    return doc;
  }
  HSZ Topic(const char* text) { return DdeCreateStringHandleA(inst_, text, CP_WINANSI); }
  std::vector<CTessmarkDoc*> Listed() {
    std::vector<CTessmarkDoc*> out;
    // Walks from the head along Next, so a broken link or a stale head shows up as a wrong
    // sequence.
    for (DocListNode* n = DocListHead; n; n = n->Next) out.push_back(n->Doc);
    return out;
  }

  DWORD inst_ = 0;
  std::vector<std::unique_ptr<CTessmarkDoc>> docs_;
};

TEST_F(DocList, DocumentsAreListedInTheOrderTheyJoined) {
  CTessmarkDoc* a = Make("SCALE1", 0);
  CTessmarkDoc* b = Make("SCALE2", 2);
  AddDocToList(a);
  AddDocToList(b);
  EXPECT_EQ(Listed(), (std::vector<CTessmarkDoc*>{a, b}));
  EXPECT_EQ(DocListTail->Doc, b);
}

struct RemoveCase {
  const char* name;
  std::vector<int> remove;  // positions among three documents, in order
  std::vector<int> left;
};

class DocListRemove : public DocList, public testing::WithParamInterface<RemoveCase> {};

// Positions index into d. "All" removes the middle, then the head, then the tail. "Twice" removes
// the same document again, which must change nothing. Head, tail and the tail's null Next are
// checked after each case.
TEST_P(DocListRemove, KeepsHeadAndTailRight) {
  CTessmarkDoc* d[] = {Make("A", 0), Make("B", 1), Make("C", 2)};
  for (CTessmarkDoc* doc : d) AddDocToList(doc);
  for (int i : GetParam().remove) RemoveDocFromList(d[i]);
  std::vector<CTessmarkDoc*> want;
  for (int i : GetParam().left) want.push_back(d[i]);
  EXPECT_EQ(Listed(), want);
  EXPECT_EQ(DocListHead ? DocListHead->Doc : nullptr, want.empty() ? nullptr : want.front());
  EXPECT_EQ(DocListTail ? DocListTail->Doc : nullptr, want.empty() ? nullptr : want.back());
  if (DocListTail) {
    EXPECT_EQ(DocListTail->Next, nullptr);
  }
  // The list still grows at its tail afterwards.
  CTessmarkDoc* late = Make("D", 3);
  AddDocToList(late);
  EXPECT_EQ(Listed().back(), late);
  EXPECT_EQ(DocListTail->Doc, late);
}

INSTANTIATE_TEST_SUITE_P(Frame, DocListRemove,
                         testing::Values(RemoveCase{"Head", {0}, {1, 2}},
                                         RemoveCase{"Middle", {1}, {0, 2}},
                                         RemoveCase{"Tail", {2}, {0, 1}},
                                         RemoveCase{"All", {1, 0, 2}, {}},
                                         RemoveCase{"Twice", {1, 1}, {0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocList, RemovingADocumentThatNeverJoinedChangesNothing) {
  CTessmarkDoc* a = Make("A", 0);
  CTessmarkDoc* stranger = Make("B", 1);
  AddDocToList(a);
  // A document that is not in the list leaves the list as it was, and removing from an emptied
  // list keeps both ends null.
  RemoveDocFromList(stranger);
  EXPECT_EQ(Listed(), (std::vector<CTessmarkDoc*>{a}));
  FreeDocList();
  RemoveDocFromList(a);  // an empty list stays empty
  EXPECT_EQ(DocListHead, nullptr);
  EXPECT_EQ(DocListTail, nullptr);
}

TEST_F(DocList, ByTopicTheFirstOfEqualNamesWinsWhateverTheCase) {
  CTessmarkDoc* first = Make("Scale", 0);
  CTessmarkDoc* second = Make("SCALE", 1);
  AddDocToList(first);
  AddDocToList(second);
  // DDEML string handles compare without regard to case, so "scale" matches both documents and the
  // one that joined first is returned.
  EXPECT_EQ(FindDocByTopic(Topic("scale")), first);
  EXPECT_EQ(FindDocByTopic(Topic("other")), nullptr);
  RemoveDocFromList(first);
  EXPECT_EQ(FindDocByTopic(Topic("Scale")), second) << "only listed documents are found";
}

TEST_F(DocList, ByIndexOnlyOpenDocumentsAreFound) {
  CTessmarkDoc* a = Make("A", 4);
  AddDocToList(a);
  // Only listed documents are searched, so once removed, index 4 is no longer found even though
  // the document still exists.
  EXPECT_EQ(FindDocByIndex(4), a);
  EXPECT_EQ(FindDocByIndex(5), nullptr);
  RemoveDocFromList(a);
  EXPECT_EQ(FindDocByIndex(4), nullptr);
}

}  // namespace
