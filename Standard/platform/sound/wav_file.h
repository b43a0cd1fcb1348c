// The RIFF/WAVE header: where the samples lie and how they are laid out. The
// samples themselves are streamed later by the player, so a parse reads only
// the chunk headers and the format chunk.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WavSampleFormat { U8, S16, S24Packed, S32, Float32, Float64 };

enum class WavError {
  None,
  NotRiff,      // no "RIFF....WAVE" header
  NoFormat,     // no "fmt " chunk before the data, or one too short
  Unsupported,  // compressed or otherwise unplayable sample layout
  NoData,       // no "data" chunk
};

struct WavInfo {
  WavSampleFormat format = WavSampleFormat::S16;
  unsigned channels = 0;
  unsigned sample_rate = 0;
  unsigned frame_bytes = 0;  // block align: bytes of one sample for every channel
  std::uint64_t data_offset = 0;
  // Whole frames present in the file; a data chunk that claims more than the
  // file holds (a recording that was cut short) plays what is there.
  std::uint64_t data_bytes = 0;
};

// Random access to the bytes of a file or a memory image.
class WavSource {
 public:
  virtual ~WavSource() = default;
  // Bytes read at `offset` (fewer only at the end).
  virtual std::size_t ReadAt(std::uint64_t offset, void* buf, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
};

class WavMemorySource : public WavSource {
 public:
  WavMemorySource(const void* bytes, std::size_t size)
      : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}
  std::size_t ReadAt(std::uint64_t offset, void* buf, std::size_t count) override;
  std::uint64_t Size() const override { return size_; }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
};

WavError ParseWav(WavSource& source, WavInfo& info);
const char* WavErrorText(WavError error);
