// The WAV header parser on good and bad files: bad ones are refused with the
// reason, never read beyond their end.
#include <gtest/gtest.h>

#include "platform/sound/wav_file.h"
#include "support/wav_image.h"

namespace {

using tarvex::test::Bytes;
using tarvex::test::FormatBody;
using tarvex::test::PcmWav;
using tarvex::test::PutChunk;
using tarvex::test::RiffWave;

WavError Parse(const Bytes& bytes, WavInfo& info) {
  WavMemorySource source(bytes.data(), bytes.size());
  return ParseWav(source, info);
}

Bytes Samples(std::size_t n) {
  return tarvex::test::PatternSamples(n, 1);
}

Bytes Extensible(std::uint16_t sub_tag, std::uint16_t bits) {
  Bytes fmt = FormatBody(0xFFFE, 2, 48000, static_cast<std::uint16_t>(2 * bits / 8), bits);
  tarvex::test::PutLe(fmt, 22, 2);       // extension size
  tarvex::test::PutLe(fmt, bits, 2);     // valid bits
  tarvex::test::PutLe(fmt, 3, 4);        // channel mask
  tarvex::test::PutLe(fmt, sub_tag, 2);  // sub-format GUID begins with the tag
  fmt.insert(fmt.end(), 14, 0x11);
  Bytes chunks;
  PutChunk(chunks, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
  PutChunk(chunks, "data", Samples(64), 64);
  return RiffWave(chunks);
}

Bytes WithChunks(std::initializer_list<std::pair<const char*, Bytes>> list) {
  Bytes chunks;
  for (auto& [id, body] : list) PutChunk(chunks, id, body, static_cast<std::uint32_t>(body.size()));
  return RiffWave(chunks);
}

struct GoodCase {
  const char* name;
  Bytes file;
  WavSampleFormat format;
  unsigned channels, rate, frame_bytes;
  std::uint64_t data_offset, data_bytes;
};

class WavAccepted : public testing::TestWithParam<GoodCase> {};

TEST_P(WavAccepted, ReportsLayoutAndSamples) {
  const GoodCase& c = GetParam();
  WavInfo info;
  ASSERT_EQ(Parse(c.file, info), WavError::None);
  EXPECT_EQ(info.format, c.format);
  EXPECT_EQ(info.channels, c.channels);
  EXPECT_EQ(info.sample_rate, c.rate);
  EXPECT_EQ(info.frame_bytes, c.frame_bytes);
  EXPECT_EQ(info.data_offset, c.data_offset);
  EXPECT_EQ(info.data_bytes, c.data_bytes);
}

Bytes CutShort(Bytes b, std::size_t drop) {
  return b.resize(b.size() - drop), b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavAccepted,
    testing::Values(
        GoodCase{"mono16", PcmWav(Samples(100)), WavSampleFormat::S16, 1, 22050, 2, 44, 100},
        GoodCase{"stereo8", PcmWav(Samples(10), 2, 8000, 8), WavSampleFormat::U8, 2, 8000, 2, 44,
                 10},
        GoodCase{"packed24", PcmWav(Samples(12), 2, 44100, 24), WavSampleFormat::S24Packed, 2,
                 44100, 6, 44, 12},
        GoodCase{"int32", PcmWav(Samples(16), 1, 96000, 32), WavSampleFormat::S32, 1, 96000, 4, 44,
                 16},
        GoodCase{"float32",
                 WithChunks({{"fmt ", FormatBody(3, 1, 48000, 4, 32)}, {"data", Samples(8)}}),
                 WavSampleFormat::Float32, 1, 48000, 4, 44, 8},
        GoodCase{"extensible_pcm", Extensible(1, 16), WavSampleFormat::S16, 2, 48000, 4, 68, 64},
        GoodCase{"extensible_float", Extensible(3, 32), WavSampleFormat::Float32, 2, 48000, 8, 68,
                 64},
        // Odd-sized chunks are padded; other chunks before the samples are skipped.
        GoodCase{"list_and_padding",
                 WithChunks({{"LIST", Bytes(5, 'x')},
                             {"fmt ", FormatBody(1, 1, 22050, 2, 16)},
                             {"fact", Bytes(4, 0)},
                             {"data", Samples(6)}}),
                 WavSampleFormat::S16, 1, 22050, 2, 70, 6},
        // A recording cut short plays the whole frames that are there.
        GoodCase{"data_cut_short", CutShort(PcmWav(Samples(100)), 33), WavSampleFormat::S16, 1,
                 22050, 2, 44, 66},
        // An odd sample count in the chunk: the half frame is not played.
        GoodCase{"half_frame", PcmWav(Samples(7)), WavSampleFormat::S16, 1, 22050, 2, 44, 6},
        GoodCase{"no_samples", PcmWav({}), WavSampleFormat::S16, 1, 22050, 2, 44, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  Bytes file;
  WavError error;
};

class WavRefused : public testing::TestWithParam<BadCase> {};

TEST_P(WavRefused, SaysWhy) {
  WavInfo info;
  EXPECT_EQ(Parse(GetParam().file, info), GetParam().error);
}

Bytes Patched(Bytes b, std::size_t at, std::initializer_list<unsigned char> with) {
  for (unsigned char c : with) b[at++] = c;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavRefused,
    testing::Values(
        BadCase{"empty", {}, WavError::NotRiff},
        BadCase{"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
                WavError::NotRiff},
        BadCase{"riff_not_wave", Patched(PcmWav(Samples(4)), 8, {'A', 'V', 'I', ' '}),
                WavError::NotRiff},
        BadCase{"adpcm",
                WithChunks({{"fmt ", FormatBody(2, 1, 22050, 256, 4)}, {"data", Samples(8)}}),
                WavError::Unsupported},
        BadCase{"zero_channels",
                WithChunks({{"fmt ", FormatBody(1, 0, 22050, 2, 16)}, {"data", Samples(8)}}),
                WavError::Unsupported},
        BadCase{"zero_rate",
                WithChunks({{"fmt ", FormatBody(1, 1, 0, 2, 16)}, {"data", Samples(8)}}),
                WavError::Unsupported},
        BadCase{"align_mismatch",
                WithChunks({{"fmt ", FormatBody(1, 2, 22050, 3, 16)}, {"data", Samples(8)}}),
                WavError::Unsupported},
        BadCase{"twelve_bits",
                WithChunks({{"fmt ", FormatBody(1, 1, 22050, 2, 12)}, {"data", Samples(8)}}),
                WavError::Unsupported},
        BadCase{"extensible_adpcm", Extensible(2, 16), WavError::Unsupported},
        BadCase{"short_fmt", WithChunks({{"fmt ", Bytes(10, 1)}, {"data", Samples(8)}}),
                WavError::NoFormat},
        BadCase{"data_before_fmt",
                WithChunks({{"data", Samples(8)}, {"fmt ", FormatBody(1, 1, 8000, 2, 16)}}),
                WavError::NoFormat},
        BadCase{"no_data", WithChunks({{"fmt ", FormatBody(1, 1, 8000, 2, 16)}}), WavError::NoData},
        // A chunk size that points far beyond the end ends the walk.
        BadCase{
            "huge_chunk",
            Patched(WithChunks({{"JUNK", Bytes(4, 0)}, {"fmt ", FormatBody(1, 1, 8000, 2, 16)}}),
                    16, {0xFF, 0xFF, 0xFF, 0xFF}),
            WavError::NoFormat}),
    [](const auto& info) { return std::string(info.param.name); });

// Every truncation of a header is refused or, once the data chunk header is
// complete, accepted with no more samples than remain.
TEST(WavTruncated, EveryPrefixIsSafe) {
  const Bytes full = WithChunks(
      {{"LIST", Bytes(9, 'x')}, {"fmt ", FormatBody(1, 2, 8000, 4, 16)}, {"data", Samples(40)}});
  const std::size_t data_offset = full.size() - 40;
  for (std::size_t len = 0; len <= full.size(); ++len) {
    Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
    WavInfo info;
    WavError error = Parse(cut, info);
    if (len < data_offset) {
      EXPECT_NE(error, WavError::None) << "length " << len;
    } else {
      ASSERT_EQ(error, WavError::None) << "length " << len;
      EXPECT_EQ(info.data_bytes, (len - data_offset) / 4 * 4) << "length " << len;
    }
  }
}

}  // namespace
