// Where an output plug-in puts stable weights, timed weights and print captures.
// Plug-ins compile this record too: it depends on the platform core only.
#pragma once

#include "platform/core/archive.h"
#include "platform/core/cstring.h"

class CCaptureSettings {
 public:
  static constexpr int kItemCount = 20;
  static constexpr int kPlatformCount = 3;

  CCaptureSettings();
  CCaptureSettings(const CCaptureSettings&) = default;
  // Copies every field in declaration order, as each plug-in's Init does.
  CCaptureSettings& operator=(const CCaptureSettings&) = default;
  ~CCaptureSettings() = default;

  void Serialize(CArchive& ar);

  int StableStartRow;
  CString StableWeightColumn;
  CString StableDateTimeColumn;
  int TimedStartRow;
  CString TimedWeightColumn;
  CString TimedDateTimeColumn;
  int PrintStartRow;
  CString PrintDateTimeColumn;
  CString ItemColumns[kItemCount];
  CString StablePlatformColumns[kPlatformCount];
  CString TimedPlatformColumns[kPlatformCount];
};
