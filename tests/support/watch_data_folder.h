// A data folder for starting the whole program: a configuration that opens the
// first `count` indicators, a default device profile "Generic", and for each
// indicator n a watched-folder indicator "Scale n" on <drop>scale<n>/*.DAT with
// DDE topic "SCALEn". Folders end in "/"; they are created as needed.
#pragma once

#include <string>

namespace tarvex::test {

// FALSE when a file could not be written. DataFolder is as it was afterwards.
bool WriteWatchDataFolder(const std::string& data, const std::string& drop, int count);

}  // namespace tarvex::test
