// Any bytes as a profile file: loaded through the real loader (which reports damage
// itself), then compiled into a block, so every text reaches the decoder.
#include "settings/devprofile.h"
#include "settings_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string path = fuzz_settings::Folder() + "fuzz.DDE_Prof";
  fuzz_settings::WriteInput(path, data, size);
  CDevProfile profile;
  profile.Load(path.c_str());
  DevProfileBlock block;
  profile.Compile(block);
  CTessmarkApp::CommDisabled = 0;
  return 0;
}
