#include "engine/resources/SpriteFrame.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/Plist.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

// The keys of the string forms (formats 1 to 3); format 0 spells numbers out (see readFormat0).
struct FormatKeys {
    const char* rect;        ///< "{{x,y},{w,h}}": page position and upright size
    const char* size;        ///< "{w,h}" upright size overriding rect's, or nullptr
    const char* rotated;     ///< <true/> when stored turned
    const char* offset;      ///< "{x,y}": trimmed centre from the untrimmed centre, y up
    const char* colorRect;   ///< "{{x,y},{w,h}}": the stored part in the untrimmed, or nullptr
    const char* sourceSize;  ///< "{w,h}": the untrimmed size
    const char* aliases;     ///< <array> of more names, or nullptr
};

constexpr FormatKeys kPairForm{"frame",           nullptr,      "rotated", "offset",
                               "sourceColorRect", "sourceSize", nullptr};
constexpr FormatKeys kSpriteForm{"textureRect",  "spriteSize", "textureRotated",
                                 "spriteOffset", nullptr,      "spriteSourceSize",
                                 "aliases"};

constexpr int kNewestFormat = 3;
// Floats hold whole pixels exactly up to here; beyond it a number is no pixel position.
constexpr double kLargestNumber = 1 << 24;
// Half a pixel of slack where a tool may have rounded an offset.
constexpr float kTrimSlack = 0.5f;
// Faults spelled out in a sheet's one report line; the rest are counted.
constexpr std::size_t kFaultsShown = 3;

}  // namespace

// A frame as its sheet describes it, before it is checked against its page.
struct Packed {
    Rect upright;  ///< page position (top-left) and the picture's upright size
    bool rotated = false;
    std::optional<Vec2> offset;
    std::optional<Vec2> colorOrigin;  ///< top-left of the stored part in the untrimmed frame
    std::optional<Size> source;
};

// Declared in the header for the cache's helpers; only this file fills one.
struct ParsedFrame {
    std::string name;
    std::vector<std::string> aliases;
    Packed packed;
    std::string fault;  ///< why this frame cannot be used ("" when it can, so far)
};

namespace {

struct Sheet {
    std::vector<std::string> pages;  ///< candidates, asset-relative, in order of preference
    bool premultiplied = false;
    std::vector<ParsedFrame> frames;
};

bool inRange(double n) {
    return std::fabs(n) <= kLargestNumber;
}
bool inRange(Vec2 p) {
    return inRange(p.x) && inRange(p.y);
}
bool inRange(Size s) {
    return inRange(s.width) && inRange(s.height);
}
bool inRange(const Rect& r) {
    return inRange(r.origin) && inRange(r.size);
}

// Reads the keys of one frame's dict; the first malformed value sets `fault`, and after
// that every read gives nothing.
class Reader {
public:
    explicit Reader(pugi::xml_node dict) : dict_(dict) {}
    std::string fault;

    std::optional<std::string> text(const char* key) {
        pugi::xml_node v = present(key);
        if (!v) return std::nullopt;
        std::optional<std::string> s = plist::string(v);
        if (!s) fail(key, "is not a <string>");
        return s;
    }
    template <class T>
    std::optional<T> shape(const char* key, std::optional<T> (*parse)(std::string_view),
                           const char* form) {
        std::optional<std::string> s = text(key);
        if (!s) return std::nullopt;
        std::optional<T> out = parse(*s);
        if (!out) fail(key, std::string("is not ") + form + ": '" + *s + "'");
        if (out && !inRange(*out)) {
            fail(key, "is out of range: '" + *s + "'");
            return std::nullopt;
        }
        return out;
    }
    std::optional<Rect> rect(const char* key) {
        return shape<Rect>(key, plist::parseRect, "{{x,y},{w,h}}");
    }
    std::optional<Size> size(const char* key) {
        return shape<Size>(key, plist::parseSize, "{w,h}");
    }
    std::optional<Vec2> point(const char* key) {
        return shape<Vec2>(key, plist::parsePoint, "{x,y}");
    }
    std::optional<double> number(const char* key) {
        pugi::xml_node v = present(key);
        if (!v) return std::nullopt;
        std::optional<double> n = plist::number(v);
        if (!n) fail(key, "is not a number");
        if (n && !inRange(*n)) {
            fail(key, "is out of range");
            return std::nullopt;
        }
        return n;
    }
    bool flag(const char* key) {
        pugi::xml_node v = present(key);
        if (!v) return false;
        std::optional<bool> on = plist::boolean(v);
        if (!on) fail(key, "is not <true/> or <false/>");
        return on.value_or(false);
    }
    std::vector<std::string> names(const char* key) {
        pugi::xml_node v = present(key);
        if (!v) return {};
        std::optional<std::vector<std::string>> list = plist::strings(v);
        if (!list) fail(key, "is not an <array> of <string>s");
        return list.value_or(std::vector<std::string>{});
    }
    // A key the form cannot do without.
    template <class T>
    T need(std::optional<T> v, const char* key) {
        if (!v && fault.empty()) fault = std::string("has no \"") + key + "\"";
        return v.value_or(T{});
    }

private:
    pugi::xml_node present(const char* key) {
        if (!key || !fault.empty()) return {};
        return plist::value(dict_, key);
    }
    void fail(const char* key, const std::string& what) {
        if (fault.empty()) fault = std::string("\"") + key + "\" " + what;
    }
    pugi::xml_node dict_;
};

// Format 0: numbers, an offset and the original size (old tools wrote it negative at times).
Packed readFormat0(Reader& r) {
    Packed p;
    float x = float(r.need(r.number("x"), "x")), y = float(r.need(r.number("y"), "y"));
    float w = float(r.need(r.number("width"), "width"));
    float h = float(r.need(r.number("height"), "height"));
    p.upright = Rect(x, y, w, h);
    std::optional<double> ox = r.number("offsetX"), oy = r.number("offsetY");
    if (ox || oy) p.offset = Vec2(float(ox.value_or(0)), float(oy.value_or(0)));
    std::optional<double> ow = r.number("originalWidth"), oh = r.number("originalHeight");
    if (ow && oh) p.source = Size(std::fabs(float(*ow)), std::fabs(float(*oh)));
    return p;
}

Packed readStringForm(Reader& r, const FormatKeys& keys, std::vector<std::string>& aliases) {
    Packed p;
    p.upright = r.need(r.rect(keys.rect), keys.rect);
    if (std::optional<Size> size = r.size(keys.size)) p.upright.size = *size;
    p.rotated = r.flag(keys.rotated);
    p.offset = r.point(keys.offset);
    if (std::optional<Rect> color = r.rect(keys.colorRect)) p.colorOrigin = color->origin;
    p.source = r.size(keys.sourceSize);
    aliases = r.names(keys.aliases);
    return p;
}

// The form of a frame whose sheet does not say: told by its keys.
int formatByKeys(pugi::xml_node dict) {
    if (plist::value(dict, "textureRect")) return 3;
    if (plist::value(dict, "frame")) return 2;
    if (plist::value(dict, "x")) return 0;
    return -1;
}

ParsedFrame readFrame(const std::string& name, pugi::xml_node dict, int format) {
    ParsedFrame f{name, {}, {}, {}};
    if (std::string_view(dict.name()) != "dict") {
        f.fault = dict ? "is not a <dict>" : "has no value";
        return f;
    }
    if (format < 0) format = formatByKeys(dict);
    Reader r(dict);
    if (format == 0)
        f.packed = readFormat0(r);
    else if (format > 0)
        f.packed = readStringForm(r, format == 3 ? kSpriteForm : kPairForm, f.aliases);
    else
        r.fault = "has none of \"frame\", \"textureRect\" or \"x\"";
    f.fault = r.fault;
    return f;
}

// Where the stored pixels go in the untrimmed frame; "" or what is wrong.
std::string trimOf(const Packed& p, SpriteFrame::Layout& out) {
    const Size up = p.upright.size;
    if (!(up.width > 0 && up.height > 0)) return "has no pixels";
    out.original = p.source.value_or(up);
    const Size full = out.original;
    // The colour rectangle is in whole pixels where an offset may carry a tool's rounding, so
    // it wins when a sheet has both.
    Vec2 at;
    if (p.colorOrigin) {
        at = Vec2(p.colorOrigin->x, full.height - p.colorOrigin->y - up.height);
    } else {
        Vec2 offset = p.offset.value_or(Vec2());
        at = Vec2((full.width - up.width) / 2 + offset.x, (full.height - up.height) / 2 + offset.y);
    }
    out.trim = Rect(at, up);
    if (at.x < -kTrimSlack || at.y < -kTrimSlack || out.trim.maxX() > full.width + kTrimSlack ||
        out.trim.maxY() > full.height + kTrimSlack) {
        char size[64];
        std::snprintf(size, sizeof size, "{%g,%g}", double(full.width), double(full.height));
        return std::string("does not fit its source size ") + size + " where its offset puts it";
    }
    out.rotated = p.rotated;
    out.rect = p.rotated ? Rect(p.upright.origin, Size(up.height, up.width)) : p.upright;
    return {};
}

std::string checkInPage(const SpriteFrame::Layout& l, const Texture& page) {
    const Rect& r = l.rect;
    if (r.minX() >= 0 && r.minY() >= 0 && r.maxX() <= float(page.width()) &&
        r.maxY() <= float(page.height())) {
        return {};
    }
    std::string pageSize = std::to_string(page.width()) + " x " + std::to_string(page.height());
    if (l.rotated) return "is rotated and, turned, does not fit its " + pageSize + " page";
    return "lies outside its " + pageSize + " page";
}

std::string metadataFault(pugi::xml_node meta, const std::string& folder, Sheet& sheet,
                          int& format) {
    if (!meta) return {};
    if (std::string_view(meta.name()) != "dict") return "\"metadata\" is not a <dict>";
    if (pugi::xml_node v = plist::value(meta, "format")) {
        std::optional<double> n = plist::number(v);
        if (!n || *n < 0 || *n > kNewestFormat || *n != std::floor(*n))
            return "metadata \"format\" is not 0, 1, 2 or 3";
        format = int(*n);
    }
    for (const char* key : {"realTextureFileName", "textureFileName"}) {
        std::optional<std::string> page = plist::string(plist::value(meta, key));
        if (page && !page->empty()) sheet.pages.push_back(folder + *page);
    }
    if (pugi::xml_node v = plist::value(meta, "premultiplyAlpha")) {
        std::optional<bool> on = plist::boolean(v);
        std::optional<double> n = plist::number(v);
        if (!on && !(n && (*n == 0 || *n == 1)))
            return "metadata \"premultiplyAlpha\" is not <true/> or <false/>";
        sheet.premultiplied = on ? *on : *n == 1;
    }
    return {};
}

// Reads what it can: the frames' names even when the sheet as a whole is refused (`why`).
Sheet parseSheet(const std::string& file, const std::string& xml, std::string& why) {
    Sheet sheet;
    pugi::xml_document doc;
    pugi::xml_node root = plist::rootDict(doc, xml, why);
    if (!root) return sheet;
    pugi::xml_node frames = plist::value(root, "frames");
    if (std::string_view(frames.name()) != "dict") {
        why = "no \"frames\" dict";
        return sheet;
    }
    int format = -1;
    why = metadataFault(plist::value(root, "metadata"), plist::folderOf(file), sheet, format);
    for (auto& [name, dict] : plist::entries(frames))
        sheet.frames.push_back(readFrame(name, dict, format));
    if (why.empty() && sheet.frames.empty()) why = "\"frames\" is empty";
    if (sheet.pages.empty()) {
        // No page named: the picture beside the sheet, of the same name.
        std::string stem = file.ends_with(".plist") ? file.substr(0, file.size() - 6) : file;
        sheet.pages.push_back(stem + ".png");
    }
    return sheet;
}

// The first page candidate that exists, else the first (its loading reports it).
std::string pickPage(const std::vector<std::string>& pages) {
    for (const std::string& page : pages)
        if (files::assetExists(page)) return page;
    return pages.front();
}

std::string joinFaults(const std::vector<std::string>& faults) {
    std::string out;
    for (std::size_t i = 0; i < faults.size() && i < kFaultsShown; ++i)
        out += (i ? "; " : "") + faults[i];
    if (faults.size() > kFaultsShown)
        out += " (and " + std::to_string(faults.size() - kFaultsShown) + " more broken frames)";
    return out;
}

}  // namespace

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& pixelRect, std::string name) {
    Layout layout;
    layout.rect = pixelRect;
    layout.trim = Rect(Vec2(), pixelRect.size);
    layout.original = pixelRect.size;
    return create(texture, layout, std::move(name));
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Layout& layout, std::string name) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->layout_ = layout;
    frame->name_ = std::move(name);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() = default;

SpriteFrameCache& SpriteFrameCache::get() {
    static SpriteFrameCache cache;
    return cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    if (auto it = loaded_.find(plist); it != loaded_.end()) return it->second;
    bool& ok = loaded_[plist];
    std::optional<std::string> xml = files::readOrReport(plist);
    if (!xml) return ok = false;
    std::string why;
    Sheet sheet = parseSheet(plist, *xml, why);
    Texture* page = nullptr;
    if (why.empty()) {
        std::string file = pickPage(sheet.pages);
        page = TextureCache::get().add(file);
        if (page->isPlaceholder()) why = "its page '" + file + "' is missing or broken";
    }
    if (!why.empty()) {
        for (const ParsedFrame& f : sheet.frames) keepStandIns(f);
        files::reportMissing(plist, why);
        return ok = false;
    }
    std::vector<std::string> faults;
    for (const ParsedFrame& f : sheet.frames) {
        std::string fault = keepFrame(f, *page, sheet.premultiplied);
        if (!fault.empty()) faults.push_back("frame '" + f.name + "' " + fault);
    }
    if (!faults.empty()) files::reportMissing(plist, joinFaults(faults));
    return ok = faults.size() < sheet.frames.size();
}

std::string SpriteFrameCache::keepFrame(const ParsedFrame& f, Texture& page, bool premultiplied) {
    SpriteFrame::Layout layout;
    layout.premultiplied = premultiplied;
    std::string fault = f.fault;
    if (fault.empty()) fault = trimOf(f.packed, layout);
    if (fault.empty()) fault = checkInPage(layout, page);
    if (!fault.empty()) {
        keepStandIns(f);
        return fault;
    }
    SpriteFrame* frame = SpriteFrame::create(&page, layout, f.name);
    keep(f.name, frame);
    for (const std::string& alias : f.aliases) keep(alias, frame);
    return {};
}

void SpriteFrameCache::keepStandIns(const ParsedFrame& f) {
    keepStandIn(f.name);
    for (const std::string& alias : f.aliases) keepStandIn(alias);
}

void SpriteFrameCache::keep(const std::string& name, SpriteFrame* frame) {
    frames_[name] = frame;
}

void SpriteFrameCache::keepStandIn(const std::string& name) {
    if (frames_.count(name)) return;
    Texture* checks = TextureCache::get().placeholder();
    frames_[name] = SpriteFrame::create(checks, Rect(Vec2(), checks->size()), name);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::clear() {
    frames_.clear();
    loaded_.clear();
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             bool restoreOriginalFrame) {
    auto* animation = new Animation();
    for (SpriteFrame* frame : frames) {
        if (frame) animation->frames_.emplace_back(frame);
    }
    if (animation->frames_.size() != frames.size()) {
        logError("animation: %zu of %zu frames are unknown and left out",
                 frames.size() - animation->frames_.size(), frames.size());
    }
    animation->delay_ = delayPerUnit;
    animation->restore_ = restoreOriginalFrame;
    animation->autorelease();
    return animation;
}

Animation::~Animation() = default;

}  // namespace eng
