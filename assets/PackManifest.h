#pragma once
// The files the game asks for, as assets/manifest.txt lists them, built into the program (the
// table is generated from the manifest at build time), so a pack can be checked without the
// repository.
#include <span>
#include <string_view>

namespace assets {

enum class PackKind {
    Picture,   ///< a PNG the game shows by name
    Sheet,     ///< a frame-sheet plist; its page comes with it
    Page,      ///< a picture read by its owner (sheet, font, particle), not by name
    Particle,  ///< a particle description
    Font,      ///< an AngelCode .fnt
    Effect,    ///< a sound effect
    Music,     ///< background music
};

struct PackFile {
    std::string_view path;  ///< asset-relative, as the game asks for it
    PackKind kind;
    int width, height;        ///< pixels of a picture or page; one frame of a sheet; else 0
    std::string_view frames;  ///< a sheet's frame names, one %d in them; else empty
    int firstFrame, lastFrame;
    std::string_view owner;  ///< the file a page belongs to; else empty
};

/// Every line of the manifest, in its order.
std::span<const PackFile> packManifest();

}  // namespace assets
