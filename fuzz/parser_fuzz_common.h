// What the two parser fuzz targets share: a document with its 14 items on a
// private DDE instance, and a random compiled profile built within its types.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

#include "../tests/support/dde_topic.h"
#include "dde/ddeitem.h"
#include "indicator/tessmarkdoc.h"

namespace fuzzing {

// Positions mostly near the frame, sometimes anywhere a 16-bit field reaches.
inline SHORT Position(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<SHORT>(-3, 120) : in.ConsumeIntegral<SHORT>();
}

// A count that usually fits its field but may lie, as a damaged block would.
template <typename Len>
void Bytes(FuzzedDataProvider& in, BYTE (&field)[DevProfileBlock::kStringSize], Len& len) {
  for (BYTE& b : field) b = in.ConsumeIntegral<BYTE>();
  len = in.ConsumeBool() ? static_cast<Len>(in.ConsumeIntegralInRange<int>(0, 10))
                         : static_cast<Len>(in.ConsumeIntegral<SHORT>());
}

inline void WeightFields(FuzzedDataProvider& in, DevProfileBlock& b) {
  b.WtStartPos = Position(in);
  b.WtEndPos = Position(in);
  b.DpOffset = in.ConsumeBool();
  for (int i = 0; i < DevProfileBlock::kStatusCount; ++i) {
    b.StatusPos[i] = Position(in);
    b.StatusChar[i] = in.ConsumeIntegral<BYTE>();
  }
  for (int i = 0; i < DevProfileBlock::kUnitCount; ++i) {
    b.UnitPos[i] = Position(in);
    b.UnitChar[i] = in.ConsumeIntegral<BYTE>();
  }
  for (int i = 0; i < DevProfileBlock::kModeCount; ++i) {
    b.ModePos[i] = Position(in);
    b.ModeChar[i] = in.ConsumeIntegral<BYTE>();
  }
  for (int p = 0; p < DevProfileBlock::kPlatformCount; ++p) {
    b.PlatformStart[p] = in.ConsumeBool() ? 0 : Position(in);
    b.PlatformEnd[p] = in.ConsumeBool() ? 0 : Position(in);
  }
}

inline void CaptureFields(FuzzedDataProvider& in, DevProfileBlock& b) {
  Bytes(in, b.Delimiters, b.DelimiterLen);
  b.CountEmpty = in.ConsumeBool();
  for (DevProfileBlockItem& item : b.Items) {
    item.Tag[0] = in.ConsumeIntegral<BYTE>();
    item.Tag[1] = in.ConsumeIntegral<BYTE>();
    item.TagLen =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<SHORT>(0, 2) : in.ConsumeIntegral<SHORT>();
    item.Pos = Position(in);
    item.Len = Position(in);
    const SHORT flags[] = {0, 5, 101, 102, 103, 104, 110, 7};
    item.Flag = in.ConsumeBool() ? flags[in.ConsumeIntegralInRange<int>(0, 7)]
                                 : in.ConsumeIntegral<SHORT>();
    item.Name = in.ConsumeBool() ? "CHK" : "N";
  }
  Bytes(in, b.GoodResponse, b.GoodLen);
  Bytes(in, b.BadResponse, b.BadLen);
}

// One document per run, its items on a fresh instance.
class FuzzDoc {
 public:
  FuzzDoc() {
    DdeInitializeA(&DdeInst, nullptr, 0, 0);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
    doc_ = new CTessmarkDoc;
    tarvex::test::MakeDdeTopic(*doc_, "Fuzz");
  }
  ~FuzzDoc() {
    delete doc_;
    DdeUninitialize(DdeInst);
    DdeInst = 0;
  }
  CTessmarkDoc& operator*() { return *doc_; }
  CTessmarkDoc* operator->() { return doc_; }

 private:
  CTessmarkDoc* doc_;
};

// The assembler's hand-over: the frame queued for the message `msg`; returns
// what the message carries (0 when the queue dropped it).
inline int HandOver(CTessmarkDoc& doc, UINT msg, const std::string& frame) {
  return doc.QueueFrame(msg, reinterpret_cast<const BYTE*>(frame.data()),
                        static_cast<int>(frame.size()));
}

}  // namespace fuzzing
