#pragma once
// Shared helpers of the pack tests: where the pack and the manifest are, and small readers.
#include <string>
#include <vector>

#include "tools/assetgen/Manifest.h"

namespace packtest {

const assetgen::Manifest& manifest();  ///< parsed once; the test fails when it does not parse
std::string assetPath(const std::string& relative);
std::string readFile(const std::string& path);  ///< empty when missing
std::vector<const assetgen::Entry*> entriesOf(assetgen::Kind kind);

}  // namespace packtest
