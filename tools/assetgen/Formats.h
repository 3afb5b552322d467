#pragma once
// The engine's text formats that the pack carries: frame-sheet plists, particle plists and
// BMFont text fonts, each written together with its PNG page.
#include <string>

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Manifest.h"

namespace assetgen {

/// Writes the result of one owner entry under `root`. `pagePath` names the page it made
/// (asset-relative) and `pageWidth`/`pageHeight` its size, for the caller's cross-check.
struct Made {
    std::string pagePath;
    int pageWidth = 0, pageHeight = 0;
};

bool makeSheet(const Entry& e, const std::string& root, TextRenderer& fonts, Made& made,
               std::string& error);
bool makeParticle(const Entry& e, const Manifest& m, const std::string& root, TextRenderer& fonts,
                  Made& made, std::string& error);
bool makeFont(const Entry& e, const Manifest& m, const std::string& root, TextRenderer& fonts,
              Made& made, std::string& error);

/// `page` relative to the folder of `owner` (both asset-relative); empty when the page does
/// not sit in the owner's folder.
std::string relativeToOwner(const std::string& owner, const std::string& page);

bool writeText(const std::string& path, const std::string& text, std::string& error);

}  // namespace assetgen
