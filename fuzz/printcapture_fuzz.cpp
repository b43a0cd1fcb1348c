// Random compiled profiles and captures of any length through the print-capture
// parser: no read outside the 512-byte work area and no growth across captures.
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
    fuzzing::HandOver(*doc, capture);
    int length = in.ConsumeBool() ? static_cast<int>(capture.size() + 1)
                                  : in.ConsumeIntegralInRange<int>(-5, 100000);
    doc->CommReceivePrt(length);
    if (doc->CaptureIdle != 1) __builtin_trap();
  }
  return 0;
}
