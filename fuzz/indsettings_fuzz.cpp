// Any bytes as "IND1.DDE_Ind": loaded through the real loader; a damaged file must end
// in the archive error, and whatever loaded must store again.
#include "settings/indsettings.h"
#include "settings_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string& folder = fuzz_settings::Folder();
  fuzz_settings::WriteInput(folder + "IND1.DDE_Ind", data, size);
  CIndSettings settings;
  try {
    settings.Load(0);
  } catch (const CArchiveException&) {
    return 0;
  }
  settings.Save(1);
  return 0;
}
