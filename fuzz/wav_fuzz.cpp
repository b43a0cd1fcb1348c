// The WAV header parser on arbitrary bytes: it must end, never read outside
// the image, and only report samples that lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sound/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WavMemorySource source(data, size);
  WavInfo info;
  if (ParseWav(source, info) == WavError::None) {
    if (info.frame_bytes == 0 || info.channels == 0 || info.data_offset > size ||
        info.data_bytes > size - info.data_offset || info.data_bytes % info.frame_bytes != 0)
      std::abort();
  }
  return 0;
}
