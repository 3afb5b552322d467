#pragma once
// The three forms of the AngelCode .fnt file (text, XML, binary version 3), read into one
// plain description that BitmapFont checks and builds from. Private to resources.
//
// Readers keep numbers as the file gives them; the checks that every form shares (ranges,
// pages, counts) live in BitmapFont.cpp, so a rule is written once. No reader sizes memory from
// a count or a length in the file: every row stands for bytes actually read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/BitmapFont.h"

namespace eng::fnt {

enum class Form { Text, Xml, Binary };

/// Told by content, never by file name: "BMF" is binary; '<' first ("<?xml", "<font", a
/// comment), after an optional byte order mark and white space, is XML; anything else is text.
Form formOf(std::string_view bytes);
const char* formName(Form form);

/// A number that the file claims, kept with where it stands.
struct Count {
    double value = 0;
    int where = 0;
};

struct PageRow {
    double id = 0;
    std::string file;  ///< as written: relative to the .fnt's folder
    int where = 0;
};

struct CharRow {
    double id = 0, page = 0;
    BitmapFont::Glyph glyph;  ///< page is filled in once `page` is checked
    int where = 0;
};

struct KerningRow {
    double first = 0, second = 0;
    float amount = 0;
    int where = 0;
};

struct FontData {
    const char* unit = "line";    ///< what `where` counts: lines (text, XML) or bytes (binary)
    std::optional<Count> common;  ///< where the common block stands, once read
    float lineHeight = 0, base = 0;
    float scaleW = 0, scaleH = 0;  ///< declared page size; the page picture's own size rules
    bool packed = false;
    std::optional<Count> pageCount, charCount, kerningCount;
    std::vector<PageRow> pages;
    std::vector<CharRow> chars;
    std::vector<KerningRow> kerning;

    /// "line 3: " or "byte 57: ".
    std::string at(int where) const;
};

/// Reads `bytes` in the form they are in; false with `why` naming the place on a fault.
bool read(Form form, std::string_view bytes, FontData& font, std::string& why);

/// At most `max` characters of `text`, with bytes that are not printable ASCII shown as '?',
/// so a message about a broken file stays one readable line.
std::string shown(std::string_view text, size_t max = 40);

}  // namespace eng::fnt
