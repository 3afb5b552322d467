#pragma once
// The asset manifest: one line per file of the pack (assets/manifest.txt documents the
// columns). Shared by the generator and the pack tests.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

enum class Kind { Image, Sheet, Page, Particle, Font, SoundWav, SoundMp3, Music };

struct Colour {
    unsigned char r = 0, g = 0, b = 0;
};

struct Entry {
    std::string path;  ///< asset-relative, may contain spaces
    Kind kind = Kind::Image;
    int width = 0, height = 0;  ///< pixels: image, page, one frame of a sheet
    int points = 0;             ///< font size
    double seconds = 0;         ///< sound and music length
    double hertz = 0;           ///< sound and music base pitch
    Colour colour;
    std::string style;                           ///< first word of the look column
    std::vector<std::string> flags;              ///< further plain words of the look column
    std::map<std::string, std::string> options;  ///< key=value words of the look column
    std::string label;
    int line = 0;

    bool has(const std::string& flag) const;
    std::string option(const std::string& key) const;  ///< empty when absent
};

struct Manifest {
    std::vector<Entry> entries;
    const Entry* find(const std::string& path) const;
};

/// Parses manifest text. On a malformed line returns nullopt and sets `error` to a message
/// naming `file` and the line.
std::optional<Manifest> parseManifest(const std::string& file, const std::string& text,
                                      std::string& error);
std::optional<Manifest> loadManifest(const std::string& file, std::string& error);

/// True for a safe asset-relative path: not empty, not absolute, no "..", no backslash.
bool isSafeRelativePath(const std::string& path);

/// Expands a name with one %d over [first, last]; a name without %d comes back alone.
std::vector<std::string> expandNumbered(const std::string& format, int first, int last);

const char* kindName(Kind kind);

}  // namespace assetgen
