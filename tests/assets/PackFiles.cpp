#include "tests/assets/PackFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace packtest {

const assetgen::Manifest& manifest() {
    static const assetgen::Manifest loaded = [] {
        std::string error;
        auto m = assetgen::loadManifest(PLUMBRIX_ASSET_MANIFEST, error);
        if (!m) ADD_FAILURE() << error;
        return m.value_or(assetgen::Manifest{});
    }();
    return loaded;
}

std::string assetPath(const std::string& relative) {
    return std::string(PLUMBRIX_ASSET_DIR) + "/" + relative;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<const assetgen::Entry*> entriesOf(assetgen::Kind kind) {
    std::vector<const assetgen::Entry*> found;
    for (const auto& e : manifest().entries)
        if (e.kind == kind) found.push_back(&e);
    return found;
}

}  // namespace packtest
