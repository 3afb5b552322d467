/*
 * Reads the text, XML and binary forms of a bitmap font into the same FontData rows. The text and
 * XML readers first turn each line or element into a tag with string fields, then share one table
 * of readers; the binary reader walks length-prefixed blocks and picks a reader by type number.
 * Each reader returns false with a message in why, and the outer layers put the line or byte
 * position in front. Ids and counts stay doubles here and are mostly not range-checked, so the
 * caller has to validate the rows before using them as indexes or characters.
 */
#include "engine/resources/BitmapFontFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <utility>

namespace eng::fnt {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool fail(std::string& why, std::string what) {
    why = std::move(what);
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Used only to recognise the form; the readers themselves still receive the bytes from the start.
std::string_view withoutLead(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return text;
}

// One line of the text form, or one element of the XML form: a tag and its key=value fields.
struct FntLine {
    std::string tag;
    // The transparent comparator lets find take a string_view without building a string for each
    // lookup.
    std::map<std::string, std::string, std::less<>> fields;
};

// Reads the numeric field `key`; a missing one is nullopt without a fault unless `required`.
bool number(const FntLine& line, std::string_view key, bool required, std::optional<double>& out,
            std::string& why) {
    // Cleared first, so a missing optional field leaves nullopt rather than an old value, and the
    // caller can apply its default.
    out.reset();
    auto it = line.fields.find(key);
    if (it == line.fields.end()) {
        return !required || fail(why, "'" + line.tag + "' has no " + std::string(key));
    }
    const std::string& text = it->second;
    double value = 0;
    // from_chars ignores the locale, so "1.5" reads alike everywhere. It stops at the first
    // character it can't use, hence the test that it reached the end: "12px" is refused. It also
    // accepts "inf" and "nan", which the isfinite test turns away.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return fail(why, std::string(key) + " is not a number: '" + shown(text) + "'");
    }
    out = value;
    return true;
}

// A line without a count leaves the old value alone, and the later count check then has nothing to
// compare.
bool readCount(const FntLine& line, int where, std::optional<Count>& count, std::string& why) {
    std::optional<double> value;
    if (!number(line, "count", false, value, why)) return false;
    if (value) count = Count{*value, where};
    return true;
}

bool readCommon(const FntLine& line, int where, FontData& font, std::string& why) {
    std::optional<double> lineHeight, base, scaleW, scaleH, pages, packed;
    if (!number(line, "lineHeight", true, lineHeight, why) ||
        !number(line, "base", false, base, why) || !number(line, "scaleW", false, scaleW, why) ||
        !number(line, "scaleH", false, scaleH, why) || !number(line, "pages", false, pages, why) ||
        !number(line, "packed", false, packed, why)) {
        return false;
    }
    // The 1 is just a marker. What matters is that common is set, which shows the block was
    // present, and that it carries the position for later messages.
    font.common = Count{1, where};
    font.lineHeight = float(*lineHeight);
    // Without a base field the baseline falls to the full line height.
    font.base = float(base.value_or(*lineHeight));
    font.scaleW = float(scaleW.value_or(0));
    font.scaleH = float(scaleH.value_or(0));
    font.packed = packed.value_or(0) != 0;
    if (pages) font.pageCount = Count{*pages, where};
    return true;
}

bool readPage(const FntLine& line, int where, FontData& font, std::string& why) {
    std::optional<double> id;
    if (!number(line, "id", true, id, why)) return false;
    auto file = line.fields.find("file");
    if (file == line.fields.end() || file->second.empty()) return fail(why, "page has no file");
    // The id is stored as read. Whether it is whole, in range and unique is decided once all pages
    // are known.
    font.pages.push_back({*id, file->second, where});
    return true;
}

// Values are gathered by position in the two name arrays, so the indexes used below must follow
// their order: v[0] is the id, v[1] to v[4] the rectangle, v[5] the advance, and o[0] to o[3] the
// two offsets, the page and the channel.
bool readChar(const FntLine& line, int where, FontData& font, std::string& why) {
    constexpr std::string_view kRequired[] = {"id", "x", "y", "width", "height", "xadvance"};
    constexpr std::string_view kOptional[] = {"xoffset", "yoffset", "page", "chnl"};
    double v[6];
    std::optional<double> o[4];
    for (size_t k = 0; k < 6; ++k) {
        std::optional<double> value;
        if (!number(line, kRequired[k], true, value, why)) return false;
        v[k] = *value;
    }
    for (size_t k = 0; k < 4; ++k) {
        if (!number(line, kOptional[k], false, o[k], why)) return false;
    }
    BitmapFont::Glyph glyph{Rect(float(v[1]), float(v[2]), float(v[3]), float(v[4])),
                            float(o[0].value_or(0)), float(o[1].value_or(0)), float(v[5])};
    // Clamped before the cast, because converting a double that int can't hold is undefined. A
    // missing field gives 15, and -1 gives 0.
    glyph.channel = int(std::clamp(o[3].value_or(15), 0.0, 255.0));
    // The page goes into the row as a double, not into the glyph; build copies it over after the
    // check. A missing page means page 0.
    font.chars.push_back({v[0], o[2].value_or(0), glyph, where});
    return true;
}

bool readKerning(const FntLine& line, int where, FontData& font, std::string& why) {
    std::optional<double> first, second, amount;
    if (!number(line, "first", true, first, why) || !number(line, "second", true, second, why) ||
        !number(line, "amount", true, amount, why)) {
        return false;
    }
    font.kerning.push_back({*first, *second, float(*amount), where});
    return true;
}

using LineReader = bool (*)(const FntLine&, int, FontData&, std::string&);

// Ties a tag to the function that stores its fields, so the text and XML forms accept the same
// fields under the same rules.
struct LineKind {
    std::string_view tag;
    LineReader read;
};

// The lines of the text form; the XML form has the same elements, grouped (see kXmlGroups).
constexpr LineKind kLines[] = {
    {"info", [](const FntLine&, int, FontData&, std::string&) { return true; }},
    {"common", readCommon},
    {"page", readPage},
    {"chars", [](const FntLine& l, int w, FontData& f,
                 std::string& why) { return readCount(l, w, f.charCount, why); }},
    {"char", readChar},
    {"kernings", [](const FntLine& l, int w, FontData& f,
                    std::string& why) { return readCount(l, w, f.kerningCount, why); }},
    {"kerning", readKerning},
};

// Returns nullptr for an unknown tag. The text reader reports that, while the XML reader only asks
// for tags it has already matched.
const LineKind* lineKind(std::string_view tag) {
    for (const LineKind& kind : kLines) {
        if (kind.tag == tag) return &kind;
    }
    return nullptr;
}

// ---- text form ----

bool splitLine(std::string_view text, FntLine& line, std::string& why) {
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    skipSpaces();
    while (i < text.size() && !isSpace(text[i])) line.tag += text[i++];
    // Each round takes one key=value pair and leaves i just past it, so "char id=65 x=2" gives the
    // tag char and then two fields.
    for (skipSpaces(); i < text.size(); skipSpaces()) {
        size_t eq = text.find('=', i);
        size_t space = text.find_first_of(" \t\r", i);
        // The '=' must come before the next blank and after at least one key character, so both
        // "id 65" and "=65" fail. With no blank left, space is npos and the comparison still
        // holds.
        if (eq == std::string_view::npos || eq > space || eq == i) {
            return fail(why, "expected key=value at '" + shown(text.substr(i, space - i)) + "'");
        }
        std::string key(text.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        // A quoted value runs to the next quote and may hold blanks or '=', as in file="my
        // font.png". There is no escape for a quote inside it.
        if (i < text.size() && text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                return fail(why, "unterminated quote in " + shown(key));
            }
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < text.size() && !isSpace(text[i])) value += text[i++];
        }
        // A key given twice keeps its last value.
        line.fields[key] = std::move(value);
    }
    return true;
}

bool readTextLine(std::string_view raw, int number, FontData& font, std::string& why) {
    FntLine line;
    if (!splitLine(raw, line, why)) return false;
    // Blank lines are allowed, and so is a line holding only the '\r' of a Windows line ending,
    // since isSpace counts it as a blank.
    if (line.tag.empty()) return true;
    const LineKind* kind = lineKind(line.tag);
    if (!kind) return fail(why, "unknown line '" + shown(line.tag) + "'");
    return kind->read(line, number, font, why);
}

bool readText(std::string_view text, FontData& font, std::string& why) {
    // Left in place, the mark would become part of the first tag and make it unknown.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        // find gives npos on a last line without '\n'; min turns that into the end of the text,
        // and start then moves past it and ends the loop.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Counted for blank lines too, so the number matches what an editor shows, starting at 1.
        ++number;
        std::string lineWhy;
        if (!readTextLine(raw, number, font, lineWhy)) {
            return fail(why, font.at(number) + lineWhy);
        }
    }
    return true;
}

// ---- XML form ----

// Line numbers of nodes met in document order, counted once through the text.
class LineCounter {
public:
    // Keeps only a view, so the text must outlive the counter.
    explicit LineCounter(std::string_view text) : text_(text) {}
    int lineOf(pugi::xml_node node) {
        const ptrdiff_t offset = node.offset_debug();
        // pugixml gives a negative offset when it has no position for a node; the last known line
        // is the nearest answer.
        if (offset < 0) return line_;
        const size_t to = std::min(size_t(offset), text_.size());
        // Asking for an earlier node restarts the count from the top; asking in document order
        // never does.
        if (to < at_) at_ = 0, line_ = 1;
        line_ +=
            int(std::count(text_.begin() + ptrdiff_t(at_), text_.begin() + ptrdiff_t(to), '\n'));
        at_ = to;
        return line_;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
};

// Puts an element into the shape the text form produces, so the shared readers can't tell them
// apart. Attributes become fields; children are left to the caller.
FntLine lineOf(pugi::xml_node element) {
    FntLine line;
    line.tag = element.name();
    for (pugi::xml_attribute a : element.attributes()) line.fields[a.name()] = a.value();
    return line;
}

// A wrapper element and the one kind of child element it may hold.
struct XmlGroup {
    std::string_view group, item;
};
constexpr XmlGroup kXmlGroups[] = {{"pages", "page"}, {"chars", "char"}, {"kernings", "kerning"}};
constexpr std::string_view kXmlSingles[] = {"info", "common"};

// The element's name must be in kLines, as the result of lineKind is used without a null test. A
// new entry in kXmlGroups or kXmlSingles therefore needs one there as well.
bool readXmlLine(pugi::xml_node element, LineCounter& lines, FontData& font, std::string& why) {
    const int where = lines.lineOf(element);
    std::string lineWhy;
    if (!lineKind(element.name())->read(lineOf(element), where, font, lineWhy)) {
        return fail(why, font.at(where) + lineWhy);
    }
    return true;
}

bool readXmlGroup(pugi::xml_node element, const XmlGroup& group, LineCounter& lines, FontData& font,
                  std::string& why) {
    // chars and kernings carry a count attribute, read through their own kLines entries. pages has
    // no such entry, so passing it on would dereference a null pointer.
    if (group.group != "pages" && !readXmlLine(element, lines, font, why)) return false;
    for (pugi::xml_node item : element.children()) {
        // Comments and stray text between the items are skipped.
        if (item.type() != pugi::node_element) continue;
        if (item.name() != group.item) {
            return fail(why, font.at(lines.lineOf(item)) + "unexpected <" + shown(item.name()) +
                                 "> in <" + std::string(group.group) + ">");
        }
        if (!readXmlLine(item, lines, font, why)) return false;
    }
    return true;
}

bool readXmlElement(pugi::xml_node element, LineCounter& lines, FontData& font, std::string& why) {
    const std::string_view name = element.name();
    for (const XmlGroup& group : kXmlGroups) {
        if (name == group.group) return readXmlGroup(element, group, lines, font, why);
    }
    // A grouped item directly under the root, such as a char outside chars, matches neither table
    // and is reported as unknown.
    if (std::find(std::begin(kXmlSingles), std::end(kXmlSingles), name) != std::end(kXmlSingles)) {
        return readXmlLine(element, lines, font, why);
    }
    return fail(why, font.at(lines.lineOf(element)) + "unknown element <" + shown(name) + ">");
}

bool readXml(std::string_view text, FontData& font, std::string& why) {
    pugi::xml_document doc;
    // load_buffer parses a copy, so text stays unchanged and the line counter can still search it
    // for newlines.
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        return fail(why, std::string("not valid XML (") + parsed.description() + " at byte " +
                             std::to_string(parsed.offset) + ")");
    }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "font") return fail(why, "the root element is not <font>");
    LineCounter lines(text);
    for (pugi::xml_node element : root.children()) {
        if (element.type() == pugi::node_element && !readXmlElement(element, lines, font, why)) {
            return false;
        }
    }
    return true;
}

// ---- binary form (version 3) ----

constexpr int kBinaryVersion = 3;
constexpr size_t kBlockHeader = 5;  // type byte, then the length as 32 bits little-endian

// Little-endian fields of one block; every read lies inside the block (sizes checked first).
struct BlockBytes {
    std::string_view bytes;
    size_t offset;  ///< of the block's first byte in the file
    // Starts at the highest byte and shifts down to the lowest, so bytes 34 12 (hex) give 0x1234.
    // The uint8_t cast keeps bytes from 0x80 up from being sign-extended. n may be at most 4, the
    // width of the result.
    uint32_t u(size_t at, size_t n) const {
        uint32_t v = 0;
        for (size_t k = n; k-- > 0;) v = (v << 8) | uint8_t(bytes[at + k]);
        return v;
    }
    double u8(size_t at) const { return u(at, 1); }
    double u16(size_t at) const { return u(at, 2); }
    double u32(size_t at) const { return u(at, 4); }
    // Going through int16_t restores the sign: 0xFFFE becomes -2, as offsets and kerning amounts
    // need.
    double s16(size_t at) const { return int16_t(uint16_t(u(at, 2))); }
};

bool readBinaryInfo(const BlockBytes&, FontData&, std::string&) {
    return true;  // face, size and style do not change how a label lays out
}

// Has no failure of its own: the table's minimum of 15 bytes covers each offset read here, the
// last being 10.
bool readBinaryCommon(const BlockBytes& b, FontData& font, std::string&) {
    constexpr uint32_t kPackedBit = 0x80;
    const int where = int(b.offset);
    font.common = Count{1, where};
    font.lineHeight = float(b.u16(0));
    font.base = float(b.u16(2));
    font.scaleW = float(b.u16(4));
    font.scaleH = float(b.u16(6));
    font.pageCount = Count{b.u16(8), where};
    font.packed = (b.u(10, 1) & kPackedBit) != 0;
    return true;
}

// Page names, each ended by a zero byte; the ids are their order.
bool readBinaryPages(const BlockBytes& b, FontData& font, std::string& why) {
    // The bytes "a.png", 0, "b.png", 0 give pages 0 and 1. The id is the number of pages already
    // stored, so a further pages block would carry on counting.
    for (size_t at = 0; at < b.bytes.size();) {
        const size_t end = b.bytes.find('\0', at);
        const int where = int(b.offset + at);
        if (end == std::string_view::npos)
            return fail(why, font.at(where) + "page name has no end");
        // Two zero bytes in a row, or one at the start, mean an empty name, which the text form
        // refuses as well.
        if (end == at) return fail(why, font.at(where) + "page has no file");
        font.pages.push_back(
            {double(font.pages.size()), std::string(b.bytes.substr(at, end - at)), where});
        at = end + 1;
    }
    return true;
}

// Must equal the stride of the fields read below: the last one, the channel, is the single byte at
// offset 19.
constexpr size_t kCharRecord = 20;
constexpr size_t kKerningRecord = 10;

// Positions and sizes are unsigned, offsets and advance signed. The block length was checked to be
// a whole number of records, so the loop leaves no bytes over; a block of 40 bytes gives two
// glyphs.
bool readBinaryChars(const BlockBytes& b, FontData& font, std::string&) {
    for (size_t at = 0; at + kCharRecord <= b.bytes.size(); at += kCharRecord) {
        BitmapFont::Glyph glyph{Rect(float(b.u16(at + 4)), float(b.u16(at + 6)),
                                     float(b.u16(at + 8)), float(b.u16(at + 10))),
                                float(b.s16(at + 12)), float(b.s16(at + 14)),
                                float(b.s16(at + 16))};
        glyph.channel = int(b.u8(at + 19));
        font.chars.push_back({b.u32(at), b.u8(at + 18), glyph, int(b.offset + at)});
    }
    return true;
}

// Two 32-bit characters and a signed 16-bit amount make up the 10 bytes of a record.
bool readBinaryKerning(const BlockBytes& b, FontData& font, std::string&) {
    for (size_t at = 0; at + kKerningRecord <= b.bytes.size(); at += kKerningRecord) {
        font.kerning.push_back(
            {b.u32(at), b.u32(at + 4), float(b.s16(at + 8)), int(b.offset + at)});
    }
    return true;
}

// One row of the block table. The two sizes are what readBlock tests before calling read, so the
// block readers can index without bounds checks of their own.
struct BlockKind {
    int type;
    const char* name;
    size_t fixedSize;   ///< bytes the block needs at least
    size_t recordSize;  ///< the block is a whole number of these (0: any length)
    bool (*read)(const BlockBytes&, FontData&, std::string&);
};

constexpr BlockKind kBlocks[] = {
    {1, "info", 14, 0, readBinaryInfo},
    {2, "common", 15, 0, readBinaryCommon},
    {3, "pages", 0, 0, readBinaryPages},
    {4, "chars", 0, kCharRecord, readBinaryChars},
    {5, "kerning pairs", 0, kKerningRecord, readBinaryKerning},
};

const BlockKind* blockKind(int type) {
    for (const BlockKind& kind : kBlocks) {
        if (kind.type == type) return &kind;
    }
    return nullptr;
}

// Reads the block at `at` and moves past it; a length is trusted only once the bytes are there.
bool readBlock(std::string_view file, size_t& at, FontData& font, std::string& why) {
    // Built before at moves, so messages name the block's type byte.
    const std::string where = font.at(int(at));
    const size_t left = file.size() - at;
    if (left < kBlockHeader) {
        return fail(why, where + "cut inside a block header (" + std::to_string(left) + " of " +
                             std::to_string(kBlockHeader) + " bytes)");
    }
    const BlockBytes header{file.substr(at, kBlockHeader), at};
    const BlockKind* kind = blockKind(int(header.u(0, 1)));
    if (!kind) return fail(why, where + "unknown block type " + std::to_string(header.u(0, 1)));
    const uint32_t length = header.u(1, 4);
    const std::string name = std::string("the ") + kind->name + " block";
    // Subtracting from left, which is at least the header size by now, avoids adding to a length
    // that may be close to the 32-bit limit. With 25 bytes left, a length of 20 passes and 21
    // fails.
    if (length > left - kBlockHeader) {
        return fail(why, where + name + " says " + std::to_string(length) + " bytes but only " +
                             std::to_string(left - kBlockHeader) + " are left");
    }
    if (length < kind->fixedSize) {
        return fail(why, where + name + " has " + std::to_string(length) + " bytes, fewer than " +
                             std::to_string(kind->fixedSize));
    }
    // A recordSize of 0 skips the remainder, which would otherwise divide by zero.
    if (kind->recordSize && length % kind->recordSize) {
        return fail(why, where + name + " has " + std::to_string(length) +
                             " bytes, not a whole number of " + std::to_string(kind->recordSize) +
                             "-byte records");
    }
    const BlockBytes block{file.substr(at + kBlockHeader, length), at + kBlockHeader};
    // Moves on by at least the header even when the length is 0, so the loop in readBinary always
    // ends. The block keeps its own offset for messages.
    at += kBlockHeader + length;
    return kind->read(block, font, why);
}

bool readBinary(std::string_view file, FontData& font, std::string& why) {
    // Set before anything can fail, so positions in messages are called bytes.
    font.unit = "byte";
    // formOf has matched the first three bytes; the fourth is the version, and blocks start right
    // after it.
    if (file.size() < 4 || uint8_t(file[3]) != kBinaryVersion) {
        const std::string version = file.size() < 4 ? "none" : std::to_string(uint8_t(file[3]));
        return fail(why, "version " + version + " is not read (only version 3 is)");
    }
    for (size_t at = 4; at < file.size();) {
        if (!readBlock(file, at, font, why)) return false;
    }
    return true;
}

}  // namespace

// The binary mark is looked for at the very first byte, while the XML test first skips a byte
// order mark and blanks.
Form formOf(std::string_view bytes) {
    if (bytes.starts_with("BMF")) return Form::Binary;
    // "<?xml", "<font", or a comment first: no line of the text form starts with '<'.
    return withoutLead(bytes).starts_with('<') ? Form::Xml : Form::Text;
}

const char* formName(Form form) {
    switch (form) {
        case Form::Text:
            return "text";
        case Form::Xml:
            return "XML";
        case Form::Binary:
            return "binary";
    }
    // Reached only by a value outside the enum; the switch covers each named form.
    return "";
}

std::string FontData::at(int where) const {
    return std::string(unit) + " " + std::to_string(where) + ": ";
}

bool read(Form form, std::string_view bytes, FontData& font, std::string& why) {
    switch (form) {
        case Form::Text:
            return readText(bytes, font, why);
        case Form::Xml:
            return readXml(bytes, font, why);
        case Form::Binary:
            return readBinary(bytes, font, why);
    }
    return false;
}

std::string shown(std::string_view text, size_t max) {
    std::string out;
    for (char c : text.substr(0, max)) out += c >= ' ' && c <= '~' ? c : '?';
    if (text.size() > max) out += "...";
    return out;
}

}  // namespace eng::fnt
