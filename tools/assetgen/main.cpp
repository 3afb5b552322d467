// plumbrix_assetgen: builds the placeholder asset pack from the manifest.
//   plumbrix_assetgen --manifest assets/manifest.txt --out build/assets --font F.ttf [--lame L]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Formats.h"
#include "tools/assetgen/Manifest.h"
#include "tools/assetgen/Pictures.h"
#include "tools/assetgen/Sounds.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// Turns the manifest's entries into files under the output directory, then checks the pages made
// on the way. Options are parsed first, and the manifest is loaded before SDL_ttf starts. The
// entries are built in manifest order with one shared text renderer, and the first failure ends
// the run. Builders that also produce a page report it in a map keyed by path, which is compared
// with the manifest's page lines once every entry has succeeded.
struct Options {
    std::string manifest, out, font, lame = "lame";
};

bool parseArgs(int argc, char** argv, Options& o) {
    // Each option name points at the field it fills, so a new option needs only a field and a row
    // here. A repeated option keeps its last value.
    std::map<std::string, std::string*> slots{
        {"--manifest", &o.manifest}, {"--out", &o.out}, {"--font", &o.font}, {"--lame", &o.lame}};
    for (int i = 1; i < argc; ++i) {
        auto it = slots.find(argv[i]);
        // Every option takes a value, so a known name in last place is refused too: with `--out`
        // as the final argument, i + 1 equals argc.
        if (it == slots.end() || i + 1 >= argc) {
            std::fprintf(stderr, "assetgen: unknown or incomplete option '%s'\n", argv[i]);
            return false;
        }
        *it->second = argv[++i];
    }
    if (o.manifest.empty() || o.out.empty() || o.font.empty()) {
        std::fprintf(stderr,
                     "usage: plumbrix_assetgen --manifest FILE --out DIR --font FILE.ttf "
                     "[--lame PATH]\n");
        return false;
    }
    return true;
}

bool makeSound(const Entry& e, const Options& o, const std::string& target, std::string& error) {
    std::vector<int16_t> samples;
    if (!synthesise(e, samples, error)) return false;
    // Only SoundMp3 goes on to the encoder; Music is written as WAV, like SoundWav.
    if (e.kind != Kind::SoundMp3) return writeWav(target, samples, error);
    const std::string wav = target + ".source.wav";
    bool ok = writeWav(wav, samples, error) && encodeMp3(o.lame, wav, target, error);
    // The intermediate WAV is removed whether or not encoding worked. The error_code overload
    // keeps a failed removal from throwing or changing the result.
    std::error_code ignored;
    fs::remove(wav, ignored);
    return ok;
}

// Builds one manifest line; pages are made by their owners and recorded in `made`.
bool build(const Entry& e, const Manifest& m, const Options& o, TextRenderer& fonts,
           std::map<std::string, Made>& made, std::string& error) {
    const std::string target = o.out + "/" + e.path;
    fs::create_directories(fs::path(target).parent_path());
    Made page;
    bool ok = true;
    switch (e.kind) {
        case Kind::Image: {
            Canvas c(e.width, e.height);
            ok = drawPicture(e, 0, 1, fonts, c, error) && c.savePng(target, error);
            break;
        }
        // Nothing is drawn for a page line, because a sheet, particle or font entry writes it.
        // checkPages later confirms that one did.
        case Kind::Page:
            return true;
        case Kind::Sheet:
            ok = makeSheet(e, o.out, fonts, page, error);
            break;
        case Kind::Particle:
            ok = makeParticle(e, m, o.out, fonts, page, error);
            break;
        case Kind::Font:
            ok = makeFont(e, m, o.out, fonts, page, error);
            break;
        case Kind::SoundWav:
        case Kind::SoundMp3:
        case Kind::Music:
            ok = makeSound(e, o, target, error);
            break;
    }
    // Images and sounds leave `page` untouched, so its empty path keeps them out of the map.
    if (ok && !page.pagePath.empty()) made[page.pagePath] = page;
    return ok;
}

// Every page line must have been made by its owner, at the size the manifest gives.
int checkPages(const Manifest& m, const std::map<std::string, Made>& made) {
    // Mismatches are counted rather than ending the check, so one run reports them all. A page
    // listed as 512x512 but made as 512x256 adds one.
    int errors = 0;
    for (const Entry& e : m.entries) {
        if (e.kind != Kind::Page) continue;
        auto it = made.find(e.path);
        if (it == made.end()) {
            std::fprintf(stderr, "assetgen: line %d: no sheet, particle or font made %s\n", e.line,
                         e.path.c_str());
            ++errors;
        } else if (it->second.pageWidth != e.width || it->second.pageHeight != e.height) {
            std::fprintf(stderr, "assetgen: line %d: %s came out %dx%d, the manifest says %dx%d\n",
                         e.line, e.path.c_str(), it->second.pageWidth, it->second.pageHeight,
                         e.width, e.height);
            ++errors;
        }
    }
    // The opposite direction: a page that was made must also be listed.
    for (const auto& [path, page] : made)
        if (!m.find(path)) {
            std::fprintf(stderr, "assetgen: %s was made but has no manifest line\n", path.c_str());
            ++errors;
        }
    return errors;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) return 2;
    std::string error;
    auto manifest = loadManifest(o.manifest, error);
    if (!manifest) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "assetgen: SDL2_ttf: %s\n", TTF_GetError());
        return 1;
    }
    int errors = 0;
    {
        // The inner block destroys the renderer before TTF_Quit, since SDL_ttf fonts must be
        // closed while the library is still running.
        TextRenderer fonts(o.font);
        // Trying one size up front reports a bad font path before any entry is built.
        if (!fonts.font(24)) {
            std::fprintf(stderr, "assetgen: cannot open the font %s\n", o.font.c_str());
            ++errors;
        }
        std::map<std::string, Made> made;
        for (const Entry& e : manifest->entries) {
            if (errors) break;
            if (!build(e, *manifest, o, fonts, made, error)) {
                std::fprintf(stderr, "assetgen: %s: %s\n", e.path.c_str(), error.c_str());
                ++errors;
            }
        }
        // Skipped after a failure, when pages of unbuilt entries would be reported as missing too.
        if (!errors) errors += checkPages(*manifest, made);
    }
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    if (!errors)
        std::printf("assetgen: %zu files in %s\n", manifest->entries.size(), o.out.c_str());
    // Exit status 1 means the run failed; 2 is kept for a bad command line.
    return errors ? 1 : 0;
}
