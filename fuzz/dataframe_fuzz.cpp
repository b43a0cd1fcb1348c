// Random compiled profiles, settings and weight frames through the weight-frame
// parser: no read outside the frame, texts within their 19 characters, a
// 20-character display line, and the stable capture in its four states.
#include <cstdlib>
#include <cstring>
#include <string>

#include "parser_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzzing::FuzzDoc doc;
  fuzzing::WeightFields(in, doc->ProfileBlock);
  CIndSettings& s = doc->Settings;
  s.OnThreshold = CWtVal(in.ConsumeFloatingPoint<double>(), in.ConsumeIntegralInRange<BYTE>(0, 6));
  s.Sample = in.ConsumeIntegralInRange<int>(-2, 8);
  s.CountingOn = in.ConsumeBool();
  s.PieceWeight = CWtVal(in.ConsumeFloatingPoint<double>(), in.ConsumeIntegralInRange<BYTE>(0, 6));
  s.Sound.Voice = in.ConsumeIntegralInRange<BYTE>(0, 3);
  for (int i = 0; i < DdeItemCount; ++i) doc->Items[i]->AdviseActive = in.ConsumeBool();

  while (in.remaining_bytes() > 0) {
    const std::string frame = in.ConsumeRandomLengthString(120);
    const int handed = fuzzing::HandOver(*doc, WM_COMM_FRAME, frame);
    // Sometimes first a message that stands for no queued frame: it parses
    // nothing and must leave the queued frame for its own message.
    if (in.ConsumeBool()) doc->OnDataFrame(in.ConsumeIntegral<UINT>() % 200);
    doc->OnDataFrame(static_cast<UINT>(handed));
    if (std::strlen(doc->WeightText) > 19 || std::strlen(doc->DisplayLine) != 20) std::abort();
    for (const char* t : doc->PlatformTexts) {
      if (std::strlen(t) > 19) std::abort();
    }
    if (doc->StableState < 0 || doc->StableState > 3) std::abort();
    if (doc->StatusIndex < 0 || doc->StatusIndex > 4) std::abort();
  }
  return 0;
}
