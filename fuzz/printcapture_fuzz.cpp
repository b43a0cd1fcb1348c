// Random compiled profiles and captures of any length through the print-capture
// parser: no read outside the 512-byte work area and no growth across captures.
#include <algorithm>
#include <string>

#include "parser_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzzing::FuzzDoc doc;
  fuzzing::CaptureFields(in, doc->ProfileBlock);
  doc->ConnType = 2;  // a watched file: no response leaves the process
  doc->Settings.OutputFlags = in.ConsumeIntegralInRange<DWORD>(0, 7);

  while (in.remaining_bytes() > 0) {
    const std::string capture = in.ConsumeRandomLengthString(600);
    if (in.ConsumeBool()) {
      // A watched file: the plain byte count, straight to the parser.
      const int count = std::min(static_cast<int>(capture.size()), 511);
      doc->PutDirectCapture(reinterpret_cast<const BYTE*>(capture.data()), count, count);
      doc->CommReceivePrt(count);
    } else {
      const int handed = fuzzing::HandOver(*doc, WM_COMM_PRINT_FRAME, capture);
      // Sometimes first a message that stands for no queued capture.
      if (in.ConsumeBool()) doc->CommReceivePrt(in.ConsumeIntegralInRange<int>(-5, 100000));
      doc->CommReceivePrt(handed);
    }
    if (doc->CaptureIdle != 1 || doc->QueuedFrames() != 0) __builtin_trap();
  }
  return 0;
}
