#include "wav_file.h"

#include <cstring>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr unsigned kMaxChannels = 32;
constexpr unsigned kMaxRate = 1'000'000;

std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Picks the sample layout from the format tag and widths; false when no
// device format matches (compressed codecs, odd widths).
bool SampleFormatOf(std::uint16_t tag, unsigned bits, unsigned bytes_per_sample,
                    WavSampleFormat& out) {
  if (tag == kFormatPcm) {
    if (bits == 8 && bytes_per_sample == 1) return out = WavSampleFormat::U8, true;
    if (bits == 16 && bytes_per_sample == 2) return out = WavSampleFormat::S16, true;
    if (bits == 24 && bytes_per_sample == 3) return out = WavSampleFormat::S24Packed, true;
    if (bits == 32 && bytes_per_sample == 4) return out = WavSampleFormat::S32, true;
    return false;
  }
  if (tag == kFormatFloat) {
    if (bits == 32 && bytes_per_sample == 4) return out = WavSampleFormat::Float32, true;
    if (bits == 64 && bytes_per_sample == 8) return out = WavSampleFormat::Float64, true;
  }
  return false;
}

WavError ParseFormat(const unsigned char* fmt, std::uint32_t size, WavInfo& info) {
  if (size < 16) return WavError::NoFormat;
  std::uint16_t tag = Le16(fmt);
  unsigned channels = Le16(fmt + 2);
  unsigned rate = Le32(fmt + 4);
  unsigned block_align = Le16(fmt + 12);
  unsigned bits = Le16(fmt + 14);
  if (tag == kFormatExtensible) {
    // The sub-format GUID begins with the plain format tag.
    if (size < 40 || Le16(fmt + 16) < 22) return WavError::Unsupported;
    tag = Le16(fmt + 24);
  }
  if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate ||
      block_align == 0 || block_align % channels != 0)
    return WavError::Unsupported;
  if (!SampleFormatOf(tag, bits, block_align / channels, info.format)) return WavError::Unsupported;
  info.channels = channels;
  info.sample_rate = rate;
  info.frame_bytes = block_align;
  return WavError::None;
}

}  // namespace

std::size_t WavMemorySource::ReadAt(std::uint64_t offset, void* buf, std::size_t count) {
  if (offset >= size_) return 0;
  std::size_t n = static_cast<std::size_t>(size_ - offset) < count
                      ? static_cast<std::size_t>(size_ - offset)
                      : count;
  std::memcpy(buf, bytes_ + offset, n);
  return n;
}

WavError ParseWav(WavSource& source, WavInfo& info) {
  unsigned char header[12];
  if (source.ReadAt(0, header, sizeof header) != sizeof header ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return WavError::NotRiff;

  const std::uint64_t file_size = source.Size();
  bool have_format = false;
  std::uint64_t pos = 12;
  // Each chunk: 4-byte id, 32-bit size, body padded to an even length. The
  // walk always advances, so a file of any content ends it.
  while (pos + 8 <= file_size) {
    unsigned char chunk[8];
    if (source.ReadAt(pos, chunk, sizeof chunk) != sizeof chunk) break;
    const std::uint32_t size = Le32(chunk + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      const std::size_t want = size < sizeof fmt ? size : sizeof fmt;
      if (source.ReadAt(body, fmt, want) != want) return WavError::NoFormat;
      WavError error = ParseFormat(fmt, static_cast<std::uint32_t>(want), info);
      if (error != WavError::None) return error;
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return WavError::NoFormat;
      std::uint64_t present = file_size - body;
      std::uint64_t bytes = size < present ? size : present;
      info.data_offset = body;
      info.data_bytes = bytes - bytes % info.frame_bytes;
      return WavError::None;
    }
    pos = body + size + (size & 1u);
  }
  return have_format ? WavError::NoData : WavError::NoFormat;
}

const char* WavErrorText(WavError error) {
  switch (error) {
    case WavError::None:
      return "no error";
    case WavError::NotRiff:
      return "not a RIFF/WAVE file";
    case WavError::NoFormat:
      return "no format chunk before the samples";
    case WavError::Unsupported:
      return "sample format cannot be played";
    case WavError::NoData:
      return "no sample data";
  }
  return "unknown error";
}
