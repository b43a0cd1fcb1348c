// Reading what a program wrote: a file's whole text, and how often a part occurs in it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvex::test {

// The file's bytes as they stand; empty when it cannot be read.
std::string FileText(const std::filesystem::path& file);

// How many times `part` occurs in `text`, overlapping ones counted.
size_t CountOf(const std::string& text, const std::string& part);

}  // namespace tarvex::test
