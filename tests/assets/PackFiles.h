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

/// How a particle description carries its picture.
enum class Embedding { None, Base64, Gzip };
/// The embedding of the particle description `description` (a pack path).
Embedding embeddingOf(const std::string& description);
/// A picture's bytes as the game reads them: the file, or, for a page embedded in its particle
/// description, the picture unpacked from there. Empty when neither holds it.
std::string pictureBytes(const assetgen::Entry& picture);
/// True for a page that lives inside its owner (the pack has no file of it).
bool embedded(const assetgen::Entry& picture);

}  // namespace packtest
