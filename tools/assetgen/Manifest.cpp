/*
 * Turns the pack's line-based text list into Entry records and answers lookups on them.
 * loadManifest reads the whole file and hands it to parseManifest, which splits each line at '|'
 * and fills an Entry through the kind, measures and look helpers in that order, because the kind
 * decides how the next columns are read. The first bad line ends the parse with a message and no
 * manifest. The only shared state is the constant word table, which serves both parsing and
 * kindName.
 */
#include "tools/assetgen/Manifest.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace assetgen {
namespace {

struct KindWord {
    const char* word;
    Kind kind;
};
constexpr std::array<KindWord, 8> kKinds{{
    {"image", Kind::Image},
    {"sheet", Kind::Sheet},
    {"page", Kind::Page},
    {"particle", Kind::Particle},
    {"font", Kind::Font},
    {"sound-wav", Kind::SoundWav},
    {"sound-mp3", Kind::SoundMp3},
    {"music", Kind::Music},
}};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Yields trimmed columns, keeping empty ones in the middle: "a||b" gives "a", "", "b".
std::vector<std::string> splitColumns(const std::string& line) {
    std::vector<std::string> columns;
    std::string column;
    std::istringstream in(line);
    while (std::getline(in, column, '|')) columns.push_back(trim(column));
    // getline reports no empty piece after a final '|', so "a|b|" would come back as two columns;
    // this adds the third, which lets a line end with an empty label.
    if (!line.empty() && line.back() == '|') columns.push_back("");
    return columns;
}

bool parseKind(const std::string& word, Kind& kind) {
    for (const auto& k : kKinds) {
        if (word == k.word) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

bool parseSize(const std::string& text, int& w, int& h) {
    char x = 0, rest = 0;
    // The trailing %c detects leftovers: "64x32" converts three items and passes, "64x32px"
    // converts four and fails.
    return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && x == 'x' && w > 0 &&
           h > 0;
}

bool parseNumberWithUnit(const std::string& text, const std::string& unit, double& value) {
    // Text no longer than the unit is refused first, which rejects a bare "s" and keeps the
    // subtraction from wrapping below zero.
    if (text.size() <= unit.size() || text.compare(text.size() - unit.size(), unit.size(), unit))
        return false;
    std::string number = text.substr(0, text.size() - unit.size());
    char* end = nullptr;
    value = std::strtod(number.c_str(), &end);
    // strtod must consume everything before the unit, so "0.30s" gives 0.3, while "24 pt" fails on
    // the space left over.
    return end && *end == '\0' && value > 0;
}

bool parseColour(const std::string& text, Colour& c) {
    unsigned r, g, b;
    char rest = 0;
    if (text.size() != 7 || text[0] != '#') return false;
    if (std::sscanf(text.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &rest) != 3) return false;
    c = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
         static_cast<unsigned char>(b)};
    return true;
}

// Style and flags must precede the first option: "soft glow texture=a b.png" gives style "soft",
// flag "glow" and texture "a b.png", but a plain word after texture= would join its value.
void parseLook(const std::string& look, Entry& e) {
    std::istringstream in(look);
    std::string word;
    // Option values may hold spaces ("texture=rainbow magicals.png"): a word without '='
    // after an option continues that option's value.
    std::string lastKey;
    while (in >> word) {
        size_t eq = word.find('=');
        if (eq != std::string::npos) {
            lastKey = word.substr(0, eq);
            // Splitting at the first '=' lets a value contain more of them; a repeated key
            // replaces the earlier value.
            e.options[lastKey] = word.substr(eq + 1);
        } else if (!lastKey.empty()) {
            e.options[lastKey] += " " + word;
        } else if (e.style.empty()) {
            e.style = word;
        } else {
            e.flags.push_back(word);
        }
    }
}

// Fills the size and colour columns by kind; returns a message when they do not fit.
std::string parseMeasures(const std::string& size, const std::string& colour, Entry& e) {
    switch (e.kind) {
        case Kind::Image:
        case Kind::Sheet:
        case Kind::Page:
            if (!parseSize(size, e.width, e.height)) return "size must be WxH";
            break;
        case Kind::Font: {
            double pt = 0;
            if (!parseNumberWithUnit(size, "pt", pt)) return "font size must be like 24pt";
            // The cast drops any fraction, so 12.5pt is stored as 12.
            e.points = static_cast<int>(pt);
            break;
        }
        case Kind::SoundWav:
        case Kind::SoundMp3:
        case Kind::Music:
            // Sounds reuse the colour column for pitch, so they return before the colour check
            // below.
            if (!parseNumberWithUnit(size, "s", e.seconds)) return "length must be like 0.30s";
            if (!parseNumberWithUnit(colour, "Hz", e.hertz)) return "pitch must be like 660Hz";
            return "";
        // The size column of a particle is ignored, whatever it holds; its colour is still
        // required.
        case Kind::Particle:
            break;
    }
    // A page drawn by its owner (sheet, font) has no colour of its own: '-'.
    if (e.kind == Kind::Page && colour == "-") return "";
    if (!parseColour(colour, e.colour)) return "colour must be #rrggbb";
    return "";
}

}  // namespace

bool Entry::has(const std::string& flag) const {
    for (const auto& f : flags)
        if (f == flag) return true;
    return false;
}

// An option written as "key=" gives the same empty string as a missing one.
std::string Entry::option(const std::string& key) const {
    auto it = options.find(key);
    return it == options.end() ? std::string() : it->second;
}

// The pointer refers into `entries`, so adding an entry may invalidate it. Paths must match
// exactly, including case.
const Entry* Manifest::find(const std::string& path) const {
    for (const auto& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    std::istringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    // getline yields no empty part after a final '/', so "a/b/" gets through the loop and must be
    // refused here.
    return path.back() != '/';
}

// For "walk_%d.png" over 1 to 3 this gives walk_1.png, walk_2.png and walk_3.png. Only the first
// %d is replaced, and a range with first > last gives an empty list.
std::vector<std::string> expandNumbered(const std::string& format, int first, int last) {
    size_t at = format.find("%d");
    if (at == std::string::npos) return {format};
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n)
        names.push_back(format.substr(0, at) + std::to_string(n) + format.substr(at + 2));
    return names;
}

const char* kindName(Kind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.word;
    return "?";
}

std::optional<Manifest> parseManifest(const std::string& file, const std::string& text,
                                      std::string& error) {
    Manifest manifest;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Captures `number` by reference, so the message carries the line being read when it is
    // called.
    auto fail = [&](const std::string& why) {
        error = file + ":" + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        // Counted before blank and '#' lines are skipped, so numbers match the file as an editor
        // shows it.
        ++number;
        std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        std::vector<std::string> c = splitColumns(content);
        if (c.size() != 6) return fail("expected 6 columns separated by '|'");
        Entry e;
        e.path = c[0];
        e.line = number;
        e.label = c[5];
        if (!isSafeRelativePath(e.path)) return fail("path must be relative, without '..'");
        // Runs before the entry is added, so it compares with earlier lines only and keeps paths
        // unique for find.
        if (manifest.find(e.path)) return fail("path listed twice: " + e.path);
        if (!parseKind(c[1], e.kind)) return fail("unknown kind '" + c[1] + "'");
        std::string why = parseMeasures(c[2], c[3], e);
        if (!why.empty()) return fail(why);
        parseLook(c[4], e);
        if (e.style.empty() && e.kind != Kind::Page) return fail("look needs a style word");
        manifest.entries.push_back(std::move(e));
    }
    return manifest;
}

std::optional<Manifest> loadManifest(const std::string& file, std::string& error) {
    // Binary mode may leave a '\r' at line ends, which trim removes later. An empty file gives a
    // manifest without entries, not an error.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseManifest(file, text.str(), error);
}

}  // namespace assetgen
