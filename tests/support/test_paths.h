#pragma once
// Where tests find the source tree, the build tree and a private scratch folder. CTest passes these
// through the environment (ULVAX_SOURCE_DIR, ULVAX_BINARY_DIR), so test binaries hold no absolute
// paths and compile the same in every checkout.
#include <filesystem>
#include <string>

namespace ulvax::test {

std::filesystem::path SourceDir();  // the repository root
std::filesystem::path BinaryDir();  // the build folder (programs are in BinaryDir()/bin)
// A fresh, empty folder for the calling test, removed and re-created on each call with the same name.
std::filesystem::path ScratchDir(const std::string& name);

}  // namespace ulvax::test
