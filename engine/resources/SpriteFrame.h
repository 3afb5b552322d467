#pragma once
// Named frames of frame sheets (XML plist + PNG page), and frame animations built from them.
//
// Sheets come as sprite-sheet packers write them, formats 0 to 3 (metadata "format"; without
// one, each frame's keys tell): trimmed frames (transparent borders cut off, with an offset or
// colour rectangle and the untrimmed source size), rotated frames (stored a quarter turn
// clockwise in the page), aliases (format 3: more names for one frame) and premultiplied
// pages. The page is metadata "realTextureFileName" or "textureFileName" (relative to the
// plist's folder), else the plist's own name with ".png".
//
// A broken frame (a key missing, a rectangle outside the page) gets a stand-in frame (the
// placeholder checks) and the sheet's other frames load; a sheet that cannot be used at all
// gives stand-ins for every frame it names. Either way the file is reported once per run.
// Several sheets may name the same frame: the sheet loaded last wins (a stand-in never
// replaces a real frame).
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture;
struct ParsedFrame;

class SpriteFrame : public Ref {
public:
    /// Where a frame's pixels lie in its page and where they go in the untrimmed frame.
    struct Layout {
        Rect rect;             ///< page pixels as they lie, origin top-left (turned: w and h swap)
        bool rotated = false;  ///< stored a quarter turn clockwise
        Rect trim;             ///< the stored part, upright, in the untrimmed frame (y up)
        Size original;         ///< the untrimmed frame: what a sprite's content size is
        bool premultiplied = false;  ///< the page's colours are multiplied by their alpha
    };

    /// A plain frame: `pixelRect` of `texture` (origin top-left), untrimmed, upright.
    static SpriteFrame* create(Texture* texture, const Rect& pixelRect, std::string name);
    static SpriteFrame* create(Texture* texture, const Layout& layout, std::string name);
    Texture* getTexture() const { return texture_.get(); }
    /// Page pixels as they lie, origin top-left; a rotated frame lies rect.height wide.
    const Rect& getRect() const { return layout_.rect; }
    bool isRotated() const { return layout_.rotated; }
    /// The stored pixels' place in the untrimmed frame (origin bottom-left, y up, upright size).
    const Rect& getTrimRect() const { return layout_.trim; }
    /// The untrimmed size.
    Size getOriginalSize() const { return layout_.original; }
    bool isPremultiplied() const { return layout_.premultiplied; }
    const Layout& layout() const { return layout_; }
    const std::string& getName() const { return name_; }

protected:
    SpriteFrame() = default;
    ~SpriteFrame() override;

private:
    RefPtr<Texture> texture_;
    Layout layout_;
    std::string name_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& get();
    /// Loads every frame of an asset-relative sheet plist (once; later calls give the first
    /// answer). False when the sheet could not be used at all; a sheet with some broken frames
    /// is true. Problems are reported once, naming the file and what is wrong.
    bool addSpriteFramesWithFile(const std::string& plist);
    /// nullptr for a name no loaded sheet has (callers use a placeholder). A broken frame of a
    /// loaded sheet gives its stand-in (the placeholder texture).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    std::size_t size() const { return frames_.size(); }
    void clear();

private:
    SpriteFrameCache() = default;
    /// Keeps one frame of a sheet, or its stand-in: "" or what is wrong with it.
    std::string keepFrame(const ParsedFrame& f, Texture& page, bool premultiplied);
    void keep(const std::string& name, SpriteFrame* frame);
    void keepStandIns(const ParsedFrame& f);
    void keepStandIn(const std::string& name);
    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    std::unordered_map<std::string, bool> loaded_;
};

/// A list of frames shown one after another, each for `delayPerUnit` seconds.
class Animation : public Ref {
public:
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             bool restoreOriginalFrame);
    const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    float getDuration() const { return delay_ * float(frames_.size()); }
    bool getRestoreOriginalFrame() const { return restore_; }

protected:
    Animation() = default;
    ~Animation() override;

private:
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delay_ = 0;
    bool restore_ = false;
};

}  // namespace eng
