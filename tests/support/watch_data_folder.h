// Data folders for starting the whole program. Folders end in "/"; they are
// created as needed. DataFolder is as it was afterwards.
#pragma once

#include <string>
#include <vector>

#include "settings/devprofile.h"
#include "settings/indsettings.h"

namespace tarvex::test {

// A configuration that opens the given indicators (index i for indicators[i]),
// their settings files, and `profile` saved as device profile "Generic".
// FALSE when a file could not be written.
bool WriteDataFolder(const std::string& data, CDevProfile& profile,
                     const std::vector<CIndSettings>& indicators);

// The first `count` indicators as watched-folder indicators "Scale n" on
// <drop>scale<n>/*.DAT with DDE topic "SCALEn" and the default profile.
bool WriteWatchDataFolder(const std::string& data, const std::string& drop, int count);

}  // namespace tarvex::test
