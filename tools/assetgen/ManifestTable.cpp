// plumbrix_manifest_table: writes the manifest as a C++ table (assets/PackManifest.h), so the
// program knows the files the game asks for without the repository.
//   plumbrix_manifest_table MANIFEST OUT.cpp
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/assetgen/Manifest.h"

using namespace assetgen;

namespace {

const char* packKind(Kind kind) {
    switch (kind) {
        case Kind::Image:
            return "Picture";
        case Kind::Sheet:
            return "Sheet";
        case Kind::Page:
            return "Page";
        case Kind::Particle:
            return "Particle";
        case Kind::Font:
            return "Font";
        case Kind::SoundWav:
        case Kind::SoundMp3:
            return "Effect";
        case Kind::Music:
            return "Music";
    }
    return "Picture";
}

// A C++ string literal; paths hold spaces but no quotes or backslashes (the manifest refuses
// unsafe paths), yet escape them anyway.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A sheet's frames= option, NAME%d.png:FIRST-LAST, split; false when it has none.
bool frameRange(const Entry& e, std::string& names, int& first, int& last) {
    const std::string spec = e.option("frames");
    const size_t colon = spec.rfind(':');
    if (colon == std::string::npos) return false;
    names = spec.substr(0, colon);
    return std::sscanf(spec.c_str() + colon + 1, "%d-%d", &first, &last) == 2;
}

std::string row(const Entry& e) {
    std::string frames;
    int first = 0, last = 0;
    if (e.kind == Kind::Sheet) frameRange(e, frames, first, last);
    std::ostringstream r;
    r << "    {" << literal(e.path) << ", PackKind::" << packKind(e.kind) << ", " << e.width << ", "
      << e.height << ", " << literal(frames) << ", " << first << ", " << last << ", "
      << literal(e.option("of")) << "},\n";
    return r.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plumbrix_manifest_table MANIFEST OUT.cpp\n");
        return 2;
    }
    std::string error;
    auto manifest = loadManifest(argv[1], error);
    if (!manifest) {
        std::fprintf(stderr, "plumbrix_manifest_table: %s\n", error.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from " << argv[1] << " by plumbrix_manifest_table: do not edit.\n"
        << "#include \"assets/PackManifest.h\"\n\nnamespace assets {\nnamespace {\n\n"
        << "constexpr PackFile kFiles[] = {\n";
    for (const Entry& e : manifest->entries) out << row(e);
    out << "};\n\n}  // namespace\n\nstd::span<const PackFile> packManifest() {\n"
        << "    return kFiles;\n}\n\n}  // namespace assets\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "plumbrix_manifest_table: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
