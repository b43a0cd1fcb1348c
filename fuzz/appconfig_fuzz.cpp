// Any bytes as "Tarvex.DDE_Cfg": the load either fills the record or raises the
// archive error; it never crashes, hangs or reads outside the file.
#include "settings/appconfig.h"
#include "settings_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string& folder = fuzz_settings::Folder();
  fuzz_settings::WriteInput(folder + "Tarvex.DDE_Cfg", data, size);
  CAppConfig config;
  try {
    config.Load();
  } catch (const CArchiveException&) {
  }
  return 0;
}
