/*
 * Goes through the pack manifest kind by kind, loads each entry with the engine's own readers, and
 * turns what they report and what the size and text tables demand into lines on `out`. checkAssets
 * builds a Checker for one call, and its run hooks the engine's log and missing-file reports
 * before anything is read. Each step puts the file at hand in current_, so that a report naming no
 * file can be tied to one, and notes it in used_. The walk for unused files compares against
 * used_, so it has to come after the readers. Problems are printed as they are found and kept for
 * the closing summary, where a single error makes the pack unusable.
 */
#include "platform/desktop/AssetCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "assets/PackManifest.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ParticleDescription.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Label.h"
#include "platform/desktop/Host.h"

namespace desktop {
namespace {

using assets::PackFile;
using assets::PackKind;

// What the summary counts, in its order.
enum class Tally {
    Pictures,
    Sheets,
    Frames,
    Particles,
    Fonts,
    Glyphs,
    Effects,
    Music,
    Aims,
    Count
};
struct TallyRow {
    Tally tally;
    std::string_view name;
};
// The rows set the printing order, while each row's `tally` picks the counter. The array size is
// tied to Tally::Count: a row too many does not compile, but a forgotten one would be filled with
// zeros and print the picture count under an empty name.
constexpr std::array<TallyRow, size_t(Tally::Count)> kTallies{{
    {Tally::Pictures, "pictures"},
    {Tally::Sheets, "frame sheets"},
    {Tally::Frames, "frames the game names"},
    {Tally::Particles, "particle descriptions"},
    {Tally::Fonts, "bitmap fonts"},
    {Tally::Glyphs, "glyphs the game's texts need"},
    {Tally::Effects, "sound effects"},
    {Tally::Music, "music"},
    {Tally::Aims, "sizes the game aims with"},
}};

// The walk over the pack for files the game does not use stops here: DIR may be any folder.
constexpr int kMaxListed = 20000;

// Has to match the start of the engine's report line letter for letter, or the reason is not
// found. It begins with kLogPrefix itself, so listen() must test for it first; otherwise a missing
// file would give a warning as well as its error.
constexpr std::string_view kMissingLine = "plumbrix: missing or broken asset '";
constexpr std::string_view kLogPrefix = "plumbrix: ";

struct Problem {
    std::string file;
    Severity severity;
    std::string what;
};

// Replaces the first %d only: "minigame/life/p-%d.png" with 2 becomes "minigame/life/p-2.png". A
// name without %d comes back unchanged.
std::string numbered(std::string_view format, int i) {
    std::string name(format);
    if (size_t at = name.find("%d"); at != std::string::npos)
        name.replace(at, 2, std::to_string(i));
    return name;
}

// Both ends of the range count: "lastscene/bg%d.png" over 1 to 2 gives bg1 and bg2. A name without
// %d gives itself once and its range is ignored, which is why such table rows can carry 0, 0.
std::vector<std::string> expand(std::string_view format, int first, int last) {
    std::vector<std::string> names;
    if (format.find("%d") == std::string_view::npos) return {std::string(format)};
    for (int i = first; i <= last; ++i) names.push_back(numbered(format, i));
    return names;
}

// Works byte by byte. The cast matters because std::tolower is undefined for negative values,
// which a plain char can hold.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Printable ASCII is shown as it is, in quotes; the rest as a code point of at least four hex
// digits, so 0xE9 reads U+00E9.
std::string quoted(char32_t c) {
    if (c >= 0x20 && c < 0x7f) return "'" + std::string(1, char(c)) + "'";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// One check of one pack. The engine's readers report through files::reportMissing (a log
// line, then the observer) and eng::logError; both are caught here and turned into lines.
class Checker {
public:
    explicit Checker(std::FILE* out) : out_(out) {}
    // Both callbacks hold `this`, so they must be gone before the checker is. They are set to
    // none, not back to what may have been set earlier.
    ~Checker() {
        eng::files::setMissingObserver(nullptr);
        eng::setLogSink(nullptr);
    }

    int run(const std::string& dir);

private:
    void listen();
    void problem(std::string file, Severity severity, std::string what);
    void count(Tally tally, int n = 1) { tallies_[size_t(tally)] += n; }

    void checkPictures();
    void checkSheets();
    void checkParticles();
    void checkFonts();
    void checkSounds();
    void checkUnused(const std::string& dir);
    void summary(const std::string& dir) const;

    void checkFrames(const PackFile& sheet);
    void checkFontText(const eng::BitmapFont& font, const FontText& text);
    void checkSize(std::string_view file, int width, int height);
    void checkSize(const SizeAim& aim, const std::string& file, int width, int height);

    std::FILE* out_;
    std::string current_;   // the file being read, for engine lines that name none
    std::string lastLine_;  // the report line that comes before its observer call
    std::vector<Problem> problems_;
    std::set<std::string> used_;  // pack files the readers opened
    std::array<int, size_t(Tally::Count)> tallies_{};
};

// A missing file arrives as two calls: the log line, kept in lastLine_, then the observer with the
// name. For "plumbrix: missing or broken asset 'a.png': no data" followed by "a.png", the problem
// becomes an error on a.png with the reason "no data".
void Checker::listen() {
    eng::setLogSink([this](std::string_view line) {
        if (line.substr(0, kMissingLine.size()) == kMissingLine) {
            lastLine_ = line;  // the observer call that follows names the file
            return;
        }
        if (line.substr(0, kLogPrefix.size()) != kLogPrefix) {  // a debug line, not a finding
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
            return;
        }
        // Other engine messages have no file to go by, so they are put down to current_ and count
        // as warnings, which do not fail the pack.
        line.remove_prefix(kLogPrefix.size());
        problem(current_, Severity::Warning, std::string(line));
    });
    eng::files::setMissingObserver([this](std::string_view file) {
        const std::string head = std::string(kMissingLine) + std::string(file) + "': ";
        // rfind from position 0 is a plain "starts with" test. A kept line about another file does
        // not match, and the general wording is used instead.
        std::string why = lastLine_.rfind(head, 0) == 0 ? lastLine_.substr(head.size())
                                                        : std::string("missing or broken");
        problem(std::string(file), Severity::Error, why);
        // Cleared so that a later report without a line of its own cannot pick up an old reason.
        lastLine_.clear();
    });
}

// Prints at once, so the lines come in the order of the checks, and keeps the problem for the
// final counts. The strings are moved away at the end, so the printing has to stay before that.
void Checker::problem(std::string file, Severity severity, std::string what) {
    if (file.empty()) file = "(pack)";
    std::fprintf(out_, "%s: %s: %s\n", file.c_str(),
                 severity == Severity::Error ? "error" : "warning", what.c_str());
    problems_.push_back({std::move(file), severity, std::move(what)});
}

// Counts the aim whether or not it holds, and joins all broken bounds in one problem. A 600 x 900
// picture against 640 x 912 gives "600 x 900 pixels, width under 640 and height under 912", then
// the reason.
void Checker::checkSize(const SizeAim& aim, const std::string& file, int width, int height) {
    ++tallies_[size_t(Tally::Aims)];
    std::vector<std::string> broken;
    // The limits themselves are allowed: with a maximum of 56, a width of 56 passes and 57 does
    // not. A limit of 0 switches that bound off.
    auto bound = [&](int value, int limit, bool atLeast, const char* side) {
        if (limit == 0 || (atLeast ? value >= limit : value <= limit)) return;
        broken.push_back(std::string(side) + (atLeast ? " under " : " over ") +
                         std::to_string(limit));
    };
    bound(width, aim.minWidth, true, "width");
    bound(height, aim.minHeight, true, "height");
    bound(width, aim.maxWidth, false, "width");
    bound(height, aim.maxHeight, false, "height");
    if (broken.empty()) return;
    std::string what = std::to_string(width) + " x " + std::to_string(height) + " pixels, ";
    for (size_t i = 0; i < broken.size(); ++i) what += (i ? " and " : "") + broken[i];
    problem(file, aim.severity, what + ": " + std::string(aim.why));
}

// Looks the picture up in the whole table, so several aims may apply to one file. Rows with
// `frames` are passed over because their `files` names a sheet; checkFrames handles those.
void Checker::checkSize(std::string_view file, int width, int height) {
    for (const SizeAim& aim : kSizeAims) {
        if (aim.frames) continue;
        for (const std::string& name : expand(aim.files, aim.first, aim.last))
            if (name == file) checkSize(aim, name, width, height);
    }
}

void Checker::checkPictures() {
    for (const PackFile& f : assets::packManifest()) {
        if (f.kind != PackKind::Picture) continue;
        current_ = f.path;
        eng::Texture* t = eng::TextureCache::get().add(std::string(f.path));
        count(Tally::Pictures);
        // Noted even when the picture turned out broken: its error is enough, and checkUnused
        // should not list it a second time.
        used_.insert(std::string(f.path));
        // A placeholder's size is not that of the file, so it is not held against the aims.
        if (!t->isPlaceholder()) checkSize(f.path, t->width(), t->height());
        // Pictures are checked one at a time: a pack of big pictures need not fit in memory.
        eng::TextureCache::get().clear();
    }
}

void Checker::checkSheets() {
    for (const PackFile& f : assets::packManifest()) {
        if (f.kind != PackKind::Sheet) continue;
        current_ = f.path;
        count(Tally::Sheets);
        used_.insert(std::string(f.path));
        // The frames are looked at only when the sheet loaded. A broken sheet thus does not also
        // bring a complaint about its frames.
        if (eng::SpriteFrameCache::get().addSpriteFramesWithFile(std::string(f.path)))
            checkFrames(f);
    }
}

// Every frame the game names from this sheet: some loaded sheet must have it, whole.
void Checker::checkFrames(const PackFile& sheet) {
    // Absent names are gathered so that a sheet gets one line for all of them instead of one line
    // per frame.
    std::vector<std::string> absent;
    for (const std::string& name : expand(sheet.frames, sheet.firstFrame, sheet.lastFrame)) {
        count(Tally::Frames);
        eng::SpriteFrame* frame = eng::SpriteFrameCache::get().getSpriteFrameByName(name);
        if (!frame) {
            absent.push_back("'" + name + "'");
            continue;
        }
        eng::Texture* page = frame->getTexture();
        if (page->isPlaceholder()) continue;  // its sheet reported it
        // The sheet's picture is marked through its frames, by texture name, so a page counts as
        // used only once a frame the game names is found on it.
        used_.insert(page->name());
        const eng::Size size = frame->getOriginalSize();  // what a sprite of it measures
        for (const SizeAim& aim : kSizeAims)
            if (aim.frames && aim.files == sheet.path)
                checkSize(aim, std::string(sheet.path) + " frame '" + name + "'", int(size.width),
                          int(size.height));
    }
    if (absent.empty()) return;
    std::string list;
    for (size_t i = 0; i < absent.size(); ++i) list += (i ? ", " : "") + absent[i];
    problem(std::string(sheet.path), Severity::Error,
            "no loaded sheet has the frame" + std::string(absent.size() > 1 ? "s " : " ") + list +
                ", which the game shows from this sheet");
}

void Checker::checkParticles() {
    for (const PackFile& f : assets::packManifest()) {
        if (f.kind != PackKind::Particle) continue;
        current_ = f.path;
        count(Tally::Particles);
        used_.insert(std::string(f.path));
        // No settings, or settings whose picture is marked broken, end the check of this file
        // here: the cases below need a description that could be read.
        std::optional<eng::EmitterSettings> s = eng::loadParticleDescription(std::string(f.path));
        if (!s || s->textureBroken) continue;
        eng::TextureCache& cache = eng::TextureCache::get();
        // Embedded picture data goes first, even if a file name is given too; the name then only
        // serves as the cache key. The warning is for descriptions with neither.
        if (s->embeddedTexture) {
            cache.addFromBytes(s->texture, *s->embeddedTexture);
        } else if (!s->texture.empty()) {
            // From here a report without a file name concerns the picture, not the description
            // that names it.
            current_ = s->texture;
            if (!cache.add(s->texture)->isPlaceholder()) used_.insert(s->texture);
        } else {
            problem(std::string(f.path), Severity::Warning,
                    "names no picture (textureFileName) and embeds none (textureImageData): its "
                    "particles are drawn as plain dots");
        }
    }
}

// The font's glyphs for every text the game writes with it, then the widest text's room.
void Checker::checkFontText(const eng::BitmapFont& font, const FontText& text) {
    // A set, so each character is looked up and counted once however many texts use it: the 52
    // score texts need 17 glyphs, the 91 countdown texts 11. Each byte is taken as one character,
    // and reading it as unsigned keeps values above 127 from turning negative.
    std::set<char32_t> needed, absent;
    for (int i = 0; i < text.count; ++i)
        for (unsigned char c : text.text(i)) needed.insert(char32_t(c));
    for (char32_t c : needed) {
        count(Tally::Glyphs);
        if (!font.glyph(c)) absent.insert(c);
    }
    if (!absent.empty()) {
        std::string list;
        for (char32_t c : absent) list += (list.empty() ? "" : ", ") + quoted(c);
        problem(std::string(text.font), Severity::Error,
                "no glyph for " + list + ", which " + std::string(text.what) + " writes");
        // The width is measured only for a font that has every glyph; one problem per text row is
        // enough.
        return;
    }
    // Measured as the game lays it out: a label of the font, widest text of them all.
    float widest = 0;
    std::string widestText;
    for (int i = 0; i < text.count; ++i) {
        eng::RefPtr<eng::Label> label(
            eng::Label::createWithBMFont(std::string(text.font), text.text(i)));
        if (label->getContentSize().width > widest)
            widest = label->getContentSize().width, widestText = text.text(i);
    }
    // No frame loop runs during the check to empty the pool, so it is drained by hand once the
    // measuring labels are done with.
    eng::ReleasePool::drain();
    count(Tally::Aims);
    // A text that fills its room exactly still fits. For the score the room is 116 points, the
    // bar's 118 less the 2 where the label starts.
    if (widest <= text.room) return;
    char what[96];
    // Only the measured part goes through the buffer, where snprintf would cut it at 95
    // characters; the table's reason is added afterwards as a string and can be of any length.
    std::snprintf(what, sizeof what,
                  "'%s' is %.0f points wide, over the %.0f it has: ", widestText.c_str(),
                  double(widest), double(text.room));
    problem(std::string(text.font), Severity::Warning, what + std::string(text.roomWhy));
}

void Checker::checkFonts() {
    for (const PackFile& f : assets::packManifest()) {
        if (f.kind != PackKind::Font) continue;
        current_ = f.path;
        count(Tally::Fonts);
        used_.insert(std::string(f.path));
        eng::BitmapFont* font = eng::BitmapFont::load(std::string(f.path));
        if (!font) continue;
        // A font's page pictures are opened by the font reader, so they are marked here to keep
        // checkUnused from listing them.
        for (int i = 0; i < font->pageCount(); ++i)
            if (!font->page(i)->isPlaceholder()) used_.insert(font->page(i)->name());
        for (const FontText& text : kFontTexts)
            if (text.font == f.path) checkFontText(*font, text);
    }
}

// Through the game's own sound backend on SDL's silent driver: effects are decoded whole as
// the game preloads them, music opened as the game starts it.
void Checker::checkSounds() {
    // Has to be set before the audio object is made, since SDL picks its driver when audio starts.
    // The override priority beats an SDL_AUDIODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // Warnings from starting the audio belong to no file; with the name empty they appear under
    // "(pack)".
    current_.clear();
    eng::SdlMixerAudio audio;
    const bool active = audio.active();
    for (const PackFile& f : assets::packManifest()) {
        if (f.kind != PackKind::Effect && f.kind != PackKind::Music) continue;
        current_ = f.path;
        // Marked before the `active` test: when the mixer does not start, the sounds go unchecked
        // and their counts stay 0, but they are not called unused.
        used_.insert(std::string(f.path));
        if (!active) continue;
        if (f.kind == PackKind::Effect) {
            count(Tally::Effects);
            audio.preloadEffect(std::string(f.path));
        } else {
            count(Tally::Music);
            audio.playMusic(std::string(f.path), false);
            audio.stopMusic();
        }
    }
    if (!active)
        problem("sounds", Severity::Warning,
                "not checked: SDL_mixer would not start on its silent driver");
}

// Files in the pack that no reader opened: art under a name the game does not ask for.
void Checker::checkUnused(const std::string& dir) {
    namespace fs = std::filesystem;
    // Manifest paths by their lower-case form, to spot files that differ from a wanted name only
    // in case. If two wanted paths share that form, the first is kept.
    std::map<std::string, std::string> byLowerName;
    for (const PackFile& f : assets::packManifest())
        byLowerName.emplace(lower(f.path), std::string(f.path));
    std::error_code ec;
    const fs::path root(dir);
    int listed = 0;
    // With the error-code forms, a folder that cannot be opened ends the walk instead of throwing.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (++listed > kMaxListed) {
            problem("(pack)", Severity::Warning,
                    "more than " + std::to_string(kMaxListed) +
                        " files: the rest were not looked at for names the game does not use");
            return;
        }
        // Relative to the pack and with forward slashes on every platform, the form in which used_
        // and the manifest hold their paths.
        const std::string file = it->path().lexically_relative(root).generic_string();
        if (used_.count(file)) continue;
        // Three outcomes: with "main/bg.png" in the manifest, a file "Main/BG.png" is reported
        // along with the name wanted; a file with no match in any case is reported as unknown; one
        // whose exact path is in the manifest gets no line even if it is not in used_.
        auto near = byLowerName.find(lower(file));
        if (near != byLowerName.end() && near->second != file)
            problem(
                file, Severity::Warning,
                "not used: the game asks for '" + near->second + "' (names are case-sensitive)");
        else if (near == byLowerName.end())
            problem(file, Severity::Warning, "not used: the game asks for no file of this name");
    }
}

void Checker::summary(const std::string& dir) const {
    const auto errors = std::count_if(problems_.begin(), problems_.end(), [](const Problem& p) {
        return p.severity == Severity::Error;
    });
    // The size is unsigned, so it is made signed before the subtraction and the printing.
    const auto warnings = long(problems_.size()) - errors;
    std::fprintf(out_, "checked %s:\n", dir.c_str());
    for (const TallyRow& row : kTallies)
        std::fprintf(out_, "  %5d %.*s\n", tallies_[size_t(row.tally)], int(row.name.size()),
                     row.name.data());
    std::fprintf(out_, "%ld error%s, %ld warning%s: %s\n", long(errors), errors == 1 ? "" : "s",
                 warnings, warnings == 1 ? "" : "s",
                 errors ? "the pack is not usable" : "the pack is usable");
}

// The asset root and the callbacks must be in place before the first reader runs, or files would
// be looked for elsewhere and their reports lost.
int Checker::run(const std::string& dir) {
    eng::TextureCache::get().setDecodeThreads(0);  // each picture decoded whole as it is added
    eng::files::setAssetRoot(dir);
    listen();
    checkPictures();
    checkSheets();
    checkParticles();
    checkFonts();
    checkSounds();
    // What the engine still says from here on must not be put down to the last sound.
    current_.clear();
    checkUnused(dir);
    summary(dir);
    eng::ReleasePool::drain();
    const bool usable = std::none_of(problems_.begin(), problems_.end(), [](const Problem& p) {
        return p.severity == Severity::Error;
    });
    return usable ? kExitOk : kExitFailure;
}

}  // namespace

int checkAssets(const std::string& dir, std::FILE* out) {
    Checker checker(out);
    const int code = checker.run(dir);
    std::fflush(out);
    return code;
}

}  // namespace desktop
