#include "engine/resources/SpriteFrame.h"

#include <optional>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/Plist.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

struct ParsedFrame {
    std::string name;
    Rect rect;
};

struct Sheet {
    std::string texture;  // asset-relative
    std::vector<ParsedFrame> frames;
};

bool fitsInside(const Rect& r, const Texture& t) {
    return r.minX() >= 0 && r.minY() >= 0 && r.size.width > 0 && r.size.height > 0 &&
           r.maxX() <= float(t.width()) && r.maxY() <= float(t.height());
}

// One entry of "frames"; nullopt with `why` set when it cannot be used as it is.
std::optional<Rect> parseFrame(const std::string& name, pugi::xml_node dict, std::string& why) {
    auto fail = [&](const std::string& what) {
        why = "frame '" + name + "': " + what;
        return std::nullopt;
    };
    if (std::string_view(dict.name()) != "dict") return fail("is not a <dict>");
    std::optional<std::string> frameText = plist::string(plist::value(dict, "frame"));
    if (!frameText) return fail("no \"frame\" string");
    std::optional<Rect> rect = plist::parseRect(*frameText);
    if (!rect) return fail("\"frame\" is not {{x,y},{w,h}}: '" + *frameText + "'");
    if (pugi::xml_node rotated = plist::value(dict, "rotated")) {
        std::optional<bool> on = plist::boolean(rotated);
        if (!on) return fail("\"rotated\" is not <true/> or <false/>");
        if (*on) return fail("rotated frames are not supported");
    }
    if (pugi::xml_node offsetNode = plist::value(dict, "offset")) {
        std::optional<std::string> text = plist::string(offsetNode);
        std::optional<Vec2> offset = text ? plist::parsePoint(*text) : std::nullopt;
        if (!offset) return fail("\"offset\" is not {x,y}");
        // A trimmed frame would be drawn shifted; say so rather than draw it wrong.
        if (*offset != Vec2()) return fail("trimmed frames (offset not {0,0}) are not supported");
    }
    return rect;
}

std::optional<Sheet> parseSheet(const std::string& file, const std::string& xml, std::string& why) {
    auto fail = [&](std::string what) {
        why = std::move(what);
        return std::nullopt;
    };
    pugi::xml_document doc;
    pugi::xml_node root = plist::rootDict(doc, xml, why);
    if (!root) return std::nullopt;
    pugi::xml_node frames = plist::value(root, "frames");
    pugi::xml_node meta = plist::value(root, "metadata");
    if (std::string_view(frames.name()) != "dict") return fail("no \"frames\" dict");
    if (std::string_view(meta.name()) != "dict") return fail("no \"metadata\" dict");
    if (pugi::xml_node format = plist::value(meta, "format")) {
        std::optional<double> n = plist::number(format);
        if (!n || *n != 2) return fail("metadata \"format\" is not 2");
    }
    std::optional<std::string> texture = plist::string(plist::value(meta, "textureFileName"));
    if (!texture || texture->empty()) return fail("no metadata \"textureFileName\"");
    Sheet sheet{plist::folderOf(file) + *texture, {}};
    auto list = plist::entries(frames, why);
    if (!why.empty()) return std::nullopt;
    for (auto& [name, dict] : list) {
        std::optional<Rect> rect = parseFrame(name, dict, why);
        if (!rect) return std::nullopt;
        sheet.frames.push_back({name, *rect});
    }
    if (sheet.frames.empty()) return fail("\"frames\" is empty");
    return sheet;
}

}  // namespace

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& pixelRect, std::string name) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = pixelRect;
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
    std::optional<std::string> xml = files::readAsset(plist);
    if (!xml) {
        files::reportMissing(plist, "cannot be read");
        return ok = false;
    }
    std::string why;
    std::optional<Sheet> sheet = parseSheet(plist, *xml, why);
    if (!sheet) {
        files::reportMissing(plist, why);
        return ok = false;
    }
    Texture* texture = TextureCache::get().add(sheet->texture);
    if (texture->isPlaceholder()) {
        files::reportMissing(plist, "its texture '" + sheet->texture + "' is missing or broken");
        return ok = false;
    }
    for (const ParsedFrame& f : sheet->frames) {
        if (!fitsInside(f.rect, *texture)) {
            files::reportMissing(plist, "frame '" + f.name + "' lies outside its " +
                                            std::to_string(texture->width()) + " x " +
                                            std::to_string(texture->height()) + " texture");
            return ok = false;
        }
    }
    // Only a sheet that is whole adds frames; a later sheet's name replaces an earlier one.
    for (const ParsedFrame& f : sheet->frames) {
        frames_[f.name] = SpriteFrame::create(texture, f.rect, f.name);
    }
    return ok = true;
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
