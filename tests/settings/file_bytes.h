// Settings files built byte by byte in the archive form, the way the Windows program
// lays them out, so tests compare against the layout and not against our own writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "settings/capturesettings.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "support/message_box_recorder.h"
#include "support/temp_dir.h"

namespace tarvex::test {

using Bytes = std::vector<unsigned char>;

class FileBytes {
 public:
  // Strings in the 16-bit-character form, which loading converts to 8 bits.
  bool wide_strings = false;

  FileBytes& Int(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  FileBytes& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  FileBytes& U16(std::uint16_t v) {
    bytes.push_back(static_cast<unsigned char>(v));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
    return *this;
  }
  FileBytes& Byte(unsigned char v) {
    bytes.push_back(v);
    return *this;
  }
  FileBytes& Dbl(double d) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return *this;
  }
  FileBytes& Str(const std::string& s);
  FileBytes& WtVal(const CWtVal& w) { return Dbl(w.Value).U32(w.Unit); }
  FileBytes& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

  Bytes bytes;

 private:
  FileBytes& Length(std::uint32_t n);
};

// Options for the counted lists and gates of a generated settings file.
struct IndLayout {
  int schema = 7;
  int old_plug_in = 0;  // written in place of the plug-in name when schema < 2
  int shift_count = 3;
  int trigger_count = 10;
  int item_column_count = 20;
  int capture_schema = 2;
  int platform_pair_count = 3;
};

// The capture layout of `c` with `layout`'s counts; extra entries are filler.
void AppendCapture(FileBytes& out, const CCaptureSettings& c, const IndLayout& layout);
// The whole indicator settings file of `s`, with the fields `layout.schema` reaches.
Bytes IndSettingsFile(const CIndSettings& s, const IndLayout& layout = {}, bool wide = false);

struct ProfileLayout {
  int schema = 2;
  int command_count = 15;
  int item_count = 20;
  std::uint32_t platform_count = 3;
};
Bytes DevProfileFile(const CDevProfile& p, const ProfileLayout& layout = {});

// Every field of the two records, one expectation each, so a failure names the field.
void ExpectSameSettings(const CIndSettings& want, const CIndSettings& got);
void ExpectSameCapture(const CCaptureSettings& want, const CCaptureSettings& got);
void ExpectSameProfile(const CDevProfile& want, const CDevProfile& got);

// A record with a distinct, non-default value in every field.
CIndSettings DistinctSettings();
void MakeDistinct(CDevProfile& p);

// Test names from a case's `what` text, blanks as underscores.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.what;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    return name;
  }
};

// A temp data folder, message boxes recorded, communications switched on again.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_data_folder_ = DataFolder;
    DataFolder = dir.folder().c_str();
    CTessmarkApp::CommDisabled = 0;
  }
  void TearDown() override {
    DataFolder = saved_data_folder_;
    CTessmarkApp::CommDisabled = 0;
  }
  std::filesystem::path Path(const std::string& name) const { return dir / name; }

  TempDir dir;
  MessageBoxRecorder boxes;

 private:
  CString saved_data_folder_;
};

}  // namespace tarvex::test
