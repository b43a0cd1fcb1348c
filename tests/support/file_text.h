// Reading what a program wrote: a file's whole text, how often a part occurs in
// it, and which files it left in a folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::test {

// The file's bytes as they stand; empty when it cannot be read.
std::string FileText(const std::filesystem::path& file);

// How many times `part` occurs in `text`, overlapping ones counted.
size_t CountOf(const std::string& text, const std::string& part);

// The files in `folder` whose names begin with `prefix`; throws when the folder
// cannot be read, so a test looking in the wrong place fails.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                     const std::string& prefix);

}  // namespace tarvex::test
