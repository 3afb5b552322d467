/*
 * Turns manifest entries into the files a game loads: sprite sheets, particle effects and bitmap
 * fonts, each drawn as a PNG page with a description that names it. makeSheet(), makeParticle()
 * and makeFont() share one order: check the entry and its page, draw, save the picture, then write
 * the description. Small tables keyed by path choose which variant of a format is written, and
 * unlisted paths get the plain one. A failure comes back as false with a message in error, and
 * made reports the path and size of the page. For some particle effects the picture is then moved
 * into the description and its own file removed.
 */
#include "tools/assetgen/Formats.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/assetgen/Packing.h"
#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

constexpr int kFrameGap = 2;  // keeps filtering from bleeding one frame into the next

// Gives at most six significant digits without trailing zeros, so 90 is written as 90 and 0.5 as
// 0.5.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The slash is kept, so oilscene/steam.plist gives oilscene/ and a path without a slash gives an
// empty text.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Splits at the last colon: walk%d.png:1-6 gives the format walk%d.png with 1 and 6. A range that
// runs backwards or a name without %d is refused. The outputs may have been written even when the
// result is false.
bool parseRange(const std::string& spec, std::string& format, int& first, int& last) {
    size_t colon = spec.rfind(':');
    if (colon == std::string::npos) return false;
    format = spec.substr(0, colon);
    return std::sscanf(spec.c_str() + colon + 1, "%d-%d", &first, &last) == 2 && first <= last &&
           format.find("%d") != std::string::npos;
}

// One emitter per look: the settings that make it read as what it is.
struct Emitter {
    // Compared with the style of the manifest entry to choose the row.
    const char* look;
    int maxParticles;
    // Angles are in degrees, with 90 pointing up and 270 down. Each Var value is the spread to
    // either side of the value before it, so the rainbow's 90 with 360 covers every direction.
    double life, lifeVar, angle, angleVar, speed, speedVar, gravityX, gravityY, radial;
    double startSize, startSizeVar, endSize, endSizeVar, spreadX, spreadY;
    double startAlpha, colourVar, endAlpha;
    int blendDst;  // 1 additive, 771 alpha
};
constexpr std::array<Emitter, 3> kEmitters{{
    // Rainbow sparkle: additive points of every hue bursting out and falling softly.
    {"rainbow", 220, 1.6, 0.5, 90, 360, 170, 60, 0, -60, 0, 36, 12, 6, 4, 220, 220, 1, 0.5, 0, 1},
    // Shower spray: fast droplets straight down with a little spread.
    {"shower", 300, 0.6, 0.2, 270, 12, 320, 60, 0, -500, 0, 12, 4, 18, 6, 6, 2, 0.9, 0.1, 0, 771},
    // Steam: slow, growing, fading puffs rising from a wide source.
    {"steam", 60, 2.2, 0.6, 90, 18, 55, 20, 0, 25, 0, 40, 10, 130, 25, 45, 8, 0.5, 0.05, 0, 771},
}};

// Written as a real number unless integer is set, in which case any fraction is dropped.
void key(std::ostringstream& x, const char* k, double v, bool integer = false) {
    x << "  <key>" << k << "</key>";
    if (integer)
        x << "<integer>" << static_cast<long long>(v) << "</integer>\n";
    else
        x << "<real>" << num(v) << "</real>\n";
}

// `embedded`: the picture as textureImageData (base64 text), or empty to leave it in its file.
std::string particlePlist(const Emitter& m, Rgba c, const std::string& texture,
                          const std::string& embedded) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    key(x, "maxParticles", m.maxParticles, true);
    // In this format -1 means that the emitter never stops by itself.
    key(x, "duration", -1);
    key(x, "particleLifespan", m.life);
    key(x, "particleLifespanVariance", m.lifeVar);
    key(x, "angle", m.angle);
    key(x, "angleVariance", m.angleVar);
    key(x, "speed", m.speed);
    key(x, "speedVariance", m.speedVar);
    key(x, "gravityx", m.gravityX);
    key(x, "gravityy", m.gravityY);
    key(x, "radialAcceleration", m.radial);
    key(x, "radialAccelVariance", 0);
    key(x, "tangentialAcceleration", 0);
    key(x, "tangentialAccelVariance", 0);
    key(x, "startParticleSize", m.startSize);
    key(x, "startParticleSizeVariance", m.startSizeVar);
    key(x, "finishParticleSize", m.endSize);
    key(x, "finishParticleSizeVariance", m.endSizeVar);
    key(x, "rotationStart", 0);
    key(x, "rotationStartVariance", 180);
    key(x, "rotationEnd", 0);
    key(x, "rotationEndVariance", 180);
    key(x, "sourcePositionVariancex", m.spreadX);
    key(x, "sourcePositionVariancey", m.spreadY);
    const std::array<std::pair<const char*, double>, 4> start{
        {{"Red", c.r}, {"Green", c.g}, {"Blue", c.b}, {"Alpha", m.startAlpha}}};
    // Writes start and finish with their variances for each channel. Red, green and blue finish as
    // they started, so only alpha changes over a particle's life: steam goes from 0.5 to 0. Alpha
    // takes no variance.
    for (auto [name, v] : start) {
        key(x, ("startColor" + std::string(name)).c_str(), v);
        key(x, ("startColorVariance" + std::string(name)).c_str(),
            std::string(name) == "Alpha" ? 0 : m.colourVar);
        key(x, ("finishColor" + std::string(name)).c_str(),
            std::string(name) == "Alpha" ? m.endAlpha : v);
        key(x, ("finishColorVariance" + std::string(name)).c_str(),
            std::string(name) == "Alpha" ? 0 : m.colourVar);
    }
    // Type 0 is the gravity mode, the one that uses the speed, gravity and radial values above.
    key(x, "emitterType", 0, true);
    // 770 is GL_SRC_ALPHA, which suits a picture saved with straight alpha.
    key(x, "blendFuncSource", 770, true);
    key(x, "blendFuncDestination", m.blendDst, true);
    x << "  <key>textureFileName</key><string>" << texture << "</string>\n";
    // Left out when there is nothing to embed, so a reader goes by textureFileName.
    if (!embedded.empty())
        x << "  <key>textureImageData</key><string>" << embedded << "</string>\n";
    x << "</dict>\n</plist>\n";
    return x.str();
}

// Particle tools embed the picture in the description: the pack holds one plain base64, one
// gzip-packed, and the rest beside their descriptions. Embedded, the picture's file is left
// out of the pack, so the game reads the embedded one.
enum class Embed { None, Base64, Gzip };
struct ParticleForm {
    const char* description;
    Embed embed;
};
constexpr std::array<ParticleForm, 2> kParticleForms{{
    {"rainbow magicals.plist", Embed::Gzip},
    {"oilscene/steam.plist", Embed::Base64},
}};

// Matches the whole path exactly, so a renamed description falls back to a picture in its own
// file.
Embed particleForm(const std::string& description) {
    for (const ParticleForm& f : kParticleForms)
        if (description == f.description) return f.embed;
    return Embed::None;
}

// Moves the written picture at `file` into `text` as the form says (nothing for None).
bool embedPage(Embed embed, const std::string& file, std::string& text, std::string& error) {
    // Leaves text empty, which particlePlist() takes as nothing to embed.
    if (embed == Embed::None) return true;
    std::ifstream in(file, std::ios::binary);
    // Reading through buffer iterators does not mark the stream as failed at the end of the file,
    // so the test below catches a file that did not open or is empty.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || bytes.empty()) {
        error = file + ": cannot be read back";
        return false;
    }
    // Closed before the removal, since some platforms refuse to delete an open file.
    in.close();
    std::string packed;
    if (embed == Embed::Gzip && !gzip(bytes, packed, error)) return false;
    // Packing comes before base64, because the description can hold only text.
    text = toBase64(embed == Embed::Gzip ? packed : bytes);
    // A failed removal is not treated as an error.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return true;
}

bool makePage(const Entry& page, const std::string& root, TextRenderer& fonts, Made& made,
              std::string& error) {
    Canvas c(page.width, page.height);
    // A page is drawn as frame 0 of 1, through the same function that draws the frames of a sheet.
    if (!drawPicture(page, 0, 1, fonts, c, error)) return false;
    made = {page.path, page.width, page.height};
    return c.savePng(root + "/" + page.path, error);
}

// Looks up the page named by the option key. The result points into the manifest, so it must not
// outlive it; null means error has been set.
const Entry* pageFor(const Entry& e, const Manifest& m, const std::string& key,
                     std::string& error) {
    const Entry* page = m.find(e.option(key));
    if (!page || page->kind != Kind::Page) {
        error = "line " + std::to_string(e.line) + ": " + key + "=" + e.option(key) +
                " must name a page line of the manifest";
        return nullptr;
    }
    // The description names its picture by file name alone, so a page in another folder could not
    // be named.
    if (relativeToOwner(e.path, page->path).empty()) {
        error = "line " + std::to_string(e.line) + ": the page must sit in the same folder";
        return nullptr;
    }
    return page;
}

}  // namespace

// Returns the page's name as seen from the owner's folder, or an empty text when it is not
// directly in it. For the owner a/b.plist, a/c.png gives c.png, while a/d/c.png and c.png give
// nothing. An owner without a folder accepts only pages without one.
std::string relativeToOwner(const std::string& owner, const std::string& page) {
    std::string folder = folderOf(owner);
    if (page.compare(0, folder.size(), folder) != 0) return "";
    std::string rest = page.substr(folder.size());
    return rest.find('/') == std::string::npos ? rest : "";
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    // Binary mode keeps line ends and the bytes of the binary font form as they are on every
    // platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) error = path + ": cannot be written";
    return bool(out);
}

namespace {

// The forms the packers and particle tools write, spread over the pack so that every run of
// the game reads each of them. Files not named here take the plain forms: a format 2 sheet
// of trimmed upright frames, a particle picture beside its description, a text font.
struct SheetForm {
    // The full manifest path; sheetForm() compares it exactly.
    const char* sheet;
    int format;       ///< 2: frame, offset, sourceColorRect; 3: the sprite keys and aliases
    bool turnSecond;  ///< every second frame stored a quarter turn clockwise
    int wholeFrame;   ///< this frame (from 1) kept untrimmed and upright; 0 none
};
// The injection's first frame stands on the tray at scale 0.7 in the gallery: scaled, a
// trimmed frame's pixels are sampled from another grid than the whole frame's, so it stays
// whole (as a packer keeps a frame with nothing to trim) and the gallery stays as it was.
constexpr std::array<SheetForm, 2> kSheetForms{{
    {"curescene/injectionsheet.plist", 2, true, 1},
    {"curescene/scissorsheet.plist", 3, false, 0},
}};

SheetForm sheetForm(const std::string& sheet) {
    for (const SheetForm& f : kSheetForms)
        if (sheet == f.sheet) return f;
    // A wholeFrame of 0 never equals i + 1 in makeSheet(), so every frame of an unlisted sheet is
    // trimmed.
    return {"", 2, false, 0};
}

std::string pair(double a, double b) {
    return "{" + num(a) + "," + num(b) + "}";
}

std::string box(int x, int y, int w, int h) {
    return "{" + pair(x, y) + "," + pair(w, h) + "}";
}

// The trimmed part's centre from the untrimmed centre, y up (half pixels where a border is odd).
std::string offsetOf(const PackedFrame& f) {
    // Example: a frame of 100 x 80 trimmed to 41 x 60 at (10,5) gives 10 + 20.5 - 50 = -19.5
    // across and 40 - (5 + 30) = 5 up. Dividing by 2.0 keeps the half pixel.
    return pair(f.trimX + f.trimW / 2.0 - f.width / 2.0,
                f.height / 2.0 - (f.trimY + f.trimH / 2.0));
}

// The rectangle is written with the upright width and height even for a turned frame; the flag
// tells the reader that the two are swapped on the page. A format other than 3 takes the keys of
// format 2.
void frameKeys(std::ostringstream& x, const PackedFrame& f, int format) {
    const std::string flag = f.rotated ? "<true/>" : "<false/>";
    if (format == 3) {
        x << "      <key>aliases</key><array/>\n"
          << "      <key>spriteOffset</key><string>" << offsetOf(f) << "</string>\n"
          << "      <key>spriteSize</key><string>" << pair(f.trimW, f.trimH) << "</string>\n"
          << "      <key>spriteSourceSize</key><string>" << pair(f.width, f.height) << "</string>\n"
          << "      <key>textureRect</key><string>" << box(f.x, f.y, f.trimW, f.trimH)
          << "</string>\n"
          << "      <key>textureRotated</key>" << flag << "\n";
        return;
    }
    // This form also stores the trimmed part's corner within the whole frame, with y down, next to
    // the same offset measured from the centre with y up.
    x << "      <key>frame</key><string>" << box(f.x, f.y, f.trimW, f.trimH) << "</string>\n"
      << "      <key>offset</key><string>" << offsetOf(f) << "</string>\n"
      << "      <key>rotated</key>" << flag << "\n"
      << "      <key>sourceColorRect</key><string>" << box(f.trimX, f.trimY, f.trimW, f.trimH)
      << "</string>\n"
      << "      <key>sourceSize</key><string>" << pair(f.width, f.height) << "</string>\n";
}

std::string sheetPlist(const std::vector<std::string>& names,
                       const std::vector<PackedFrame>& frames, int format,
                       const std::string& texture, int pw, int ph) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      << "  <key>frames</key>\n  <dict>\n";
    // Names and frames are matched by index, so names needs an entry for every frame.
    for (size_t i = 0; i < frames.size(); ++i) {
        x << "    <key>" << names[i] << "</key>\n    <dict>\n";
        frameKeys(x, frames[i], format);
        x << "    </dict>\n";
    }
    x << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
      << "    <key>format</key><integer>" << format << "</integer>\n";
    // Matches the page, which savePng() writes with straight alpha.
    if (format == 3) x << "    <key>premultiplyAlpha</key><false/>\n";
    x << "    <key>realTextureFileName</key><string>" << texture << "</string>\n"
      << "    <key>size</key><string>" << pair(pw, ph) << "</string>\n"
      << "    <key>textureFileName</key><string>" << texture << "</string>\n"
      << "  </dict>\n</dict>\n</plist>\n";
    return x.str();
}

}  // namespace

// Frames are drawn whole, trimmed, some turned, and packed into a page of the size the frames
// would take side by side (the manifest's page size); each is unpacked again and compared
// with its drawing, so a packing fault stops the build rather than showing in the game.
bool makeSheet(const Entry& e, const std::string& root, TextRenderer& fonts, Made& made,
               std::string& error) {
    std::string format;
    int first = 0, last = 0;
    if (!parseRange(e.option("frames"), format, first, last)) {
        error = "line " + std::to_string(e.line) + ": frames= must be like NAME%d.png:1-6";
        return false;
    }
    std::string page = e.option("page");
    std::string texture = relativeToOwner(e.path, page);
    if (texture.empty()) {
        error = "line " + std::to_string(e.line) + ": page= must sit beside the sheet";
        return false;
    }
    const SheetForm form = sheetForm(e.path);
    const int count = last - first + 1;
    // Each frame is followed by a gap except the last: six frames 100 wide take 6 * 102 - 2 = 610.
    const int pw = count * (e.width + kFrameGap) - kFrameGap, ph = e.height;
    std::vector<Canvas> drawn;
    std::vector<PackedFrame> frames;
    for (int i = 0; i < count; ++i) {
        // The untrimmed drawing is kept until the end, because the finished page is compared with
        // it.
        drawn.emplace_back(e.width, e.height);
        if (!drawPicture(e, i, count, fonts, drawn.back(), error)) return false;
        frames.push_back(trimmed(drawn.back()));
        // Replaces the trimmed result for the one frame that has to keep its full size.
        if (i + 1 == form.wholeFrame) frames.back() = whole(e.width, e.height);
        // Counted from zero, so the second, fourth and sixth frames are turned. This is settled
        // before packing, because turning swaps the room a frame takes.
        frames.back().rotated = form.turnSecond && i % 2 == 1;
    }
    // Trimming frees room, but a turned frame needs its width as height, so one wider than the
    // page is high cannot fit.
    if (!packColumns(frames, pw, ph, kFrameGap)) {
        error = "line " + std::to_string(e.line) + ": the trimmed frames do not fit the page";
        return false;
    }
    Canvas sheet(pw, ph);
    for (int i = 0; i < count; ++i) place(sheet, drawn[size_t(i)], frames[size_t(i)]);
    // A separate loop after everything is placed: checking each frame right after placing it would
    // miss a later frame painted over it.
    for (int i = 0; i < count; ++i)
        if (!unpacksTo(sheet, frames[size_t(i)], drawn[size_t(i)])) {
            error = "frame " + std::to_string(i + 1) + " does not unpack to its drawing";
            return false;
        }
    const std::vector<std::string> names = expandNumbered(format, first, last);
    made = {page, pw, ph};
    // The description is written only once the picture is saved.
    return sheet.savePng(root + "/" + page, error) &&
           writeText(root + "/" + e.path, sheetPlist(names, frames, form.format, texture, pw, ph),
                     error);
}

bool makeParticle(const Entry& e, const Manifest& m, const std::string& root, TextRenderer& fonts,
                  Made& made, std::string& error) {
    const Emitter* emitter = nullptr;
    for (const auto& k : kEmitters)
        if (e.style == k.look) emitter = &k;
    // The look is checked before anything is drawn, so an unknown one leaves no files behind.
    if (!emitter) {
        error = "line " + std::to_string(e.line) + ": unknown particle look '" + e.style + "'";
        return false;
    }
    const Entry* page = pageFor(e, m, "texture", error);
    if (!page || !makePage(*page, root, fonts, made, error)) return false;
    std::string embedded;
    // Has to follow makePage(), since it reads the finished PNG back from disk. The description
    // keeps naming the page even when the picture is embedded.
    if (!embedPage(particleForm(e.path), root + "/" + page->path, embedded, error)) return false;
    std::string text =
        particlePlist(*emitter, toRgba(e.colour), relativeToOwner(e.path, page->path), embedded);
    return writeText(root + "/" + e.path, text, error);
}

namespace {

struct Glyph {
    // The rectangle on the page includes the outline, and the offsets say where that image starts
    // relative to the pen. The advance comes from the plain font, so the outline does not push
    // letters apart.
    int id, x, y, w, h, xoffset, yoffset, advance;
};

// What a font generator writes about a font, in whichever form.
struct FontFile {
    std::string face;
    // All in pixels except points; base is the distance from the top of a line to its baseline.
    int points, lineHeight, base, scaleW, scaleH;
    std::string page;  ///< relative to the .fnt's folder
    std::vector<Glyph> glyphs;
};

// Font generators write .fnt in three forms; the pack holds one of each but the text form's
// second, so every run reads them all.
enum class FontForm { Text, Xml, Binary };
struct FontFormRow {
    const char* font;
    FontForm form;
};
constexpr std::array<FontFormRow, 2> kFontForms{{
    {"minigame/timerfont.fnt", FontForm::Xml},
    {"hairtransplantscene/timerfont.fnt", FontForm::Binary},
}};

// Matches the whole path, since two fonts share a file name and differ only in folder.
FontForm fontForm(const std::string& font) {
    for (const FontFormRow& f : kFontForms)
        if (font == f.font) return f.form;
    return FontForm::Text;
}

std::string fontText(const FontFile& f) {
    std::ostringstream t;
    t << "info face=\"" << f.face << "\" size=" << f.points
      << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0"
         " spacing=1,1\n"
      << "common lineHeight=" << f.lineHeight << " base=" << f.base << " scaleW=" << f.scaleW
      << " scaleH=" << f.scaleH << " pages=1 packed=0\n"
      << "page id=0 file=\"" << f.page << "\"\n"
      << "chars count=" << f.glyphs.size() << "\n";
    // Each glyph is on page 0, the single page listed above, and chnl=15 sets the bits of all four
    // colour channels, 1 + 2 + 4 + 8.
    for (const Glyph& g : f.glyphs)
        t << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.w
          << " height=" << g.h << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
          << " xadvance=" << g.advance << " page=0 chnl=15\n";
    return t.str();
}

// Goes through the input once and appends to a separate text, so an ampersand it adds is not
// escaped again.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Carries the same values as fontText(), so a change to a fixed setting belongs in both and in
// fontBinary(). The two free texts, face and page, are escaped.
std::string fontXml(const FontFile& f) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<font>\n"
      << "  <info face=\"" << xmlEscaped(f.face) << "\" size=\"" << f.points
      << "\" bold=\"1\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\""
         " aa=\"1\" padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n"
      << "  <common lineHeight=\"" << f.lineHeight << "\" base=\"" << f.base << "\" scaleW=\""
      << f.scaleW << "\" scaleH=\"" << f.scaleH << "\" pages=\"1\" packed=\"0\"/>\n"
      << "  <pages>\n    <page id=\"0\" file=\"" << xmlEscaped(f.page) << "\" />\n  </pages>\n"
      << "  <chars count=\"" << f.glyphs.size() << "\">\n";
    for (const Glyph& g : f.glyphs)
        x << "    <char id=\"" << g.id << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\""
          << g.w << "\" height=\"" << g.h << "\" xoffset=\"" << g.xoffset << "\" yoffset=\""
          << g.yoffset << "\" xadvance=\"" << g.advance << "\" page=\"0\" chnl=\"15\" />\n";
    x << "  </chars>\n</font>\n";
    return x.str();
}

// Little-endian fields of the binary form, version 3.
struct Bytes {
    std::string out;
    // Keeps the low eight bits, so negative values come out in two's complement: an offset of -2
    // written through u16() becomes the bytes fe ff, which a reader of signed fields gets back as
    // -2.
    void u8(int v) { out += char(uint8_t(v)); }
    void u16(int v) { u8(v & 0xff), u8((v >> 8) & 0xff); }
    void u32(int v) { u16(v & 0xffff), u16((v >> 16) & 0xffff); }
    // One byte for the type, four for the length, then the body. The length leaves out these five
    // bytes.
    void block(int type, const Bytes& body) {
        u8(type);
        u32(int(body.out.size()));
        out += body.out;
    }
};

std::string fontBinary(const FontFile& f) {
    // The flags that the other two forms write as smooth=1, unicode=1 and bold=1, here as bits of
    // one byte: 1 + 2 + 8 = 11.
    constexpr int kSmooth = 1, kUnicode = 2, kBold = 8;
    Bytes info, common, pages, chars, file;
    info.u16(f.points);
    info.u8(kSmooth | kUnicode | kBold);
    info.u8(0);                              // charset
    info.u16(100);                           // stretchH
    info.u8(1);                              // aa
    for (int i = 0; i < 4; ++i) info.u8(0);  // padding
    info.u8(1), info.u8(1), info.u8(0);      // spacing, outline
    // The zero is added as a single character and ends the name; as a string literal it would add
    // nothing.
    info.out += f.face + '\0';
    common.u16(f.lineHeight), common.u16(f.base), common.u16(f.scaleW), common.u16(f.scaleH);
    common.u16(1);                                           // pages
    common.u8(0);                                            // not packed
    common.u8(0), common.u8(0), common.u8(0), common.u8(0);  // channels: glyph data
    pages.out = f.page + '\0';
    // Each glyph takes 4 + 8 + 6 + 2 = 20 bytes. No count is stored, so a reader divides the
    // block's length by 20: 95 glyphs make 1900 bytes.
    for (const Glyph& g : f.glyphs) {
        chars.u32(g.id);
        chars.u16(g.x), chars.u16(g.y), chars.u16(g.w), chars.u16(g.h);
        chars.u16(g.xoffset), chars.u16(g.yoffset), chars.u16(g.advance);
        chars.u8(0), chars.u8(15);  // page, channels
    }
    // Three letters and the version come first, then the four blocks in the order of their types.
    file.out = "BMF";
    file.u8(3);
    file.block(1, info);
    file.block(2, common);
    file.block(3, pages);
    file.block(4, chars);
    return file.out;
}

std::string fontIn(FontForm form, const FontFile& f) {
    switch (form) {
        case FontForm::Xml:
            return fontXml(f);
        case FontForm::Binary:
            return fontBinary(f);
        // Leaves the switch for the return below, which thus covers the plain form.
        case FontForm::Text:
            break;
    }
    return fontText(f);
}

// Renders one character white with a dark outline of `o` pixels.
SDL_Surface* renderGlyph(TTF_Font* font, TTF_Font* outlined, int c, Rgba colour) {
    Uint16 ch = static_cast<Uint16>(c);
    // The letter takes the colour passed in, scaled from 0..1 to bytes; only the outline's colour
    // is fixed.
    SDL_Color fill{Uint8(colour.r * 255), Uint8(colour.g * 255), Uint8(colour.b * 255), 255};
    SDL_Surface* back = TTF_RenderGlyph_Blended(outlined, ch, SDL_Color{30, 30, 40, 255});
    SDL_Surface* front = TTF_RenderGlyph_Blended(font, ch, fill);
    // SDL_FreeSurface accepts null, so both can be freed whichever of them failed.
    if (!back || !front) {
        SDL_FreeSurface(back);
        SDL_FreeSurface(front);
        return nullptr;
    }
    // The outlined image is larger by the outline's width on each side, so the plain letter is set
    // in by that much to lie in the middle: by (2,2) for an outline of 2.
    SDL_Rect at{TTF_GetFontOutline(outlined), TTF_GetFontOutline(outlined), front->w, front->h};
    // With blending, the clear pixels around the letter leave the outline below visible instead of
    // erasing it.
    SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(front, nullptr, back, &at);
    SDL_FreeSurface(front);
    return back;
}

// Frees only its converted copy; the glyph stays with the caller.
void copyInto(Canvas& page, SDL_Surface* glyph, int x, int y) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return;
    auto* p = static_cast<const unsigned char*>(rgba->pixels);
    for (int j = 0; j < rgba->h; ++j)
        for (int i = 0; i < rgba->w; ++i) {
            const unsigned char* q = p + size_t(j) * size_t(rgba->pitch) + size_t(i) * 4;
            page.blend(x + i, y + j, {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, q[3] / 255.0f},
                       1);
        }
    SDL_FreeSurface(rgba);
}

}  // namespace

bool makeFont(const Entry& e, const Manifest& m, const std::string& root, TextRenderer& fonts,
              Made& made, std::string& error) {
    const Entry* pageEntry = pageFor(e, m, "page", error);
    if (!pageEntry) return false;
    TTF_Font* font = fonts.font(e.points);
    // A second handle on the same file, because the outline is a setting of the font itself: set
    // on the shared one, it would also change other text drawn through the renderer.
    TTF_Font* outlined = TTF_OpenFont(fonts.file().c_str(), e.points);
    if (!font || !outlined) {
        // Only this handle is closed here; the other belongs to the renderer.
        if (outlined) TTF_CloseFont(outlined);
        error = fonts.file() + ": cannot open the font";
        return false;
    }
    constexpr int kOutline = 2;
    TTF_SetFontOutline(outlined, kOutline);
    Canvas page(pageEntry->width, pageEntry->height);
    std::vector<Glyph> glyphs;
    int x = 0, y = 0, rowHeight = 0;
    bool fits = true;
    // The printable ASCII characters, 95 of them, from the space to the tilde.
    for (int c = 32; c <= 126; ++c) {
        int minx, maxx, miny, maxy, advance;
        SDL_Surface* g = renderGlyph(font, outlined, c, toRgba(e.colour));
        // A character without an image or metrics is skipped and gets no entry. The metrics are
        // read from the plain font, so the advance leaves out the outline.
        if (!g || TTF_GlyphMetrics(font, Uint16(c), &minx, &maxx, &miny, &maxy, &advance) != 0) {
            SDL_FreeSurface(g);
            continue;
        }
        // All three assignments belong to the condition. On a page 256 wide, a glyph of 12 at x =
        // 250 would end at 262, so it starts a new row, one pixel below the tallest glyph of the
        // last one.
        if (x + g->w > page.width()) x = 0, y += rowHeight + 1, rowHeight = 0;
        // The loop goes on after a miss so that the message can give the height the whole set
        // needs; blend() drops the pixels beyond the page.
        if (y + g->h > page.height()) fits = false;
        copyInto(page, g, x, y);
        // The image starts two pixels left of and above the plain letter because of its outline,
        // and the offsets move it back by as much.
        glyphs.push_back({c, x, y, g->w, g->h, -kOutline, -kOutline, advance});
        x += g->w + 1;
        rowHeight = std::max(rowHeight, g->h);
        SDL_FreeSurface(g);
    }
    // Closed before the size check, so the early return below has nothing left to free.
    TTF_CloseFont(outlined);
    if (!fits) {
        error = "line " + std::to_string(e.line) + ": the glyphs need a taller page than " +
                std::to_string(page.height()) + " (reached " + std::to_string(y + rowHeight) + ")";
        return false;
    }
    // Line height and baseline come from the plain font, so the outline does not change the line
    // spacing. The glyph list is moved in and must not be used afterwards.
    const FontFile file{TTF_FontFaceFamilyName(font),
                        e.points,
                        TTF_FontLineSkip(font),
                        TTF_FontAscent(font),
                        page.width(),
                        page.height(),
                        relativeToOwner(e.path, pageEntry->path),
                        std::move(glyphs)};
    made = {pageEntry->path, page.width(), page.height()};
    return page.savePng(root + "/" + pageEntry->path, error) &&
           writeText(root + "/" + e.path, fontIn(fontForm(e.path), file), error);
}

}  // namespace assetgen
