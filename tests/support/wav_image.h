// Builds WAV file images byte by byte, so tests control every header field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex::test {

using Bytes = std::vector<unsigned char>;

inline void PutLe(Bytes& b, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline void PutChunk(Bytes& b, const char id[4], const Bytes& body, std::uint32_t claimed_size) {
  b.insert(b.end(), id, id + 4);
  PutLe(b, claimed_size, 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1u) b.push_back(0);
}

inline Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t block_align, std::uint16_t bits) {
  Bytes f;
  PutLe(f, tag, 2);
  PutLe(f, channels, 2);
  PutLe(f, rate, 4);
  PutLe(f, rate * block_align, 4);
  PutLe(f, block_align, 2);
  PutLe(f, bits, 2);
  return f;
}

// RIFF/WAVE around the given chunks (already encoded).
inline Bytes RiffWave(const Bytes& chunks) {
  Bytes b{'R', 'I', 'F', 'F'};
  PutLe(b, static_cast<std::uint32_t>(chunks.size() + 4), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// A plain PCM file: fmt chunk, then the samples.
inline Bytes PcmWav(const Bytes& samples, std::uint16_t channels = 1, std::uint32_t rate = 22050,
                    std::uint16_t bits = 16) {
  Bytes chunks;
  const auto align = static_cast<std::uint16_t>(channels * (bits / 8));
  PutChunk(chunks, "fmt ", FormatBody(1, channels, rate, align, bits), 16);
  PutChunk(chunks, "data", samples, static_cast<std::uint32_t>(samples.size()));
  return RiffWave(chunks);
}

// Samples that tell one sound from another: a repeating pattern seeded by `seed`.
inline Bytes PatternSamples(std::size_t bytes, unsigned seed) {
  Bytes s(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    s[i] = static_cast<unsigned char>(seed * 31 + i * 7 + (i >> 8));
  return s;
}

}  // namespace tarvex::test
