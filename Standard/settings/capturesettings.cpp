#include "capturesettings.h"

#include <algorithm>

#include "settings_file.h"

namespace {
constexpr int kCaptureSchema = 2;
}

CCaptureSettings::CCaptureSettings()
    : StableStartRow(5),
      StableWeightColumn("A"),
      StableDateTimeColumn("B"),
      TimedStartRow(5),
      TimedWeightColumn("C"),
      TimedDateTimeColumn("D"),
      PrintStartRow(5),
      PrintDateTimeColumn("E") {
  // Item columns follow the date/time column: "F" for item 1 up to "Y" for item 20.
  for (int i = 0; i < kItemCount; ++i) ItemColumns[i] = CString(static_cast<char>('F' + i));
}

void CCaptureSettings::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kCaptureSchema;
    ar << StableStartRow << StableWeightColumn << StableDateTimeColumn;
    ar << TimedStartRow << TimedWeightColumn << TimedDateTimeColumn;
    ar << PrintStartRow << PrintDateTimeColumn;
    ar << kItemCount;
    for (const CString& column : ItemColumns) ar << column;
    ar << kPlatformCount;
    // Pairs per platform, not the two arrays one after the other.
    for (int p = 0; p < kPlatformCount; ++p)
      ar << StablePlatformColumns[p] << TimedPlatformColumns[p];
    return;
  }

  int schema = 0;
  ar >> schema;
  ar >> StableStartRow >> StableWeightColumn >> StableDateTimeColumn;
  ar >> TimedStartRow >> TimedWeightColumn >> TimedDateTimeColumn;
  ar >> PrintStartRow >> PrintDateTimeColumn;
  int items = 0;
  ar >> items;
  CString dropped;
  ReadCountedList(items, kItemCount, [&](int i) { ar >> (i >= 0 ? ItemColumns[i] : dropped); });
  if (schema <= 1) return;
  int platforms = 0;
  ar >> platforms;
  // At most the three pairs this record has. Unlike the item columns, pairs
  // beyond the third are not skipped: this program always stores three, and the
  // fields stored after the record are read from the byte after the third pair.
  for (int p = 0; p < std::min(platforms, kPlatformCount); ++p)
    ar >> StablePlatformColumns[p] >> TimedPlatformColumns[p];
}
