#pragma once
// Named frames of frame sheets (XML plist + PNG), and frame animations built from them.
//
// Sheet format (plist): a dict with "frames" (frame name -> dict with "frame" "{{x,y},{w,h}}",
// "offset" "{0,0}", "rotated" <false/>, "sourceSize" "{w,h}") and "metadata" ("format" 2,
// "textureFileName" relative to the plist's folder, "size" "{W,H}"). Rotated frames are
// refused with a message naming the file.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture;

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& pixelRect, std::string name);
    Texture* getTexture() const { return texture_.get(); }
    /// In texture pixels, origin top-left.
    const Rect& getRect() const { return rect_; }
    const std::string& getName() const { return name_; }

protected:
    SpriteFrame() = default;
    ~SpriteFrame() override;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    std::string name_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& get();
    /// Loads every frame of an asset-relative sheet plist. Returns false (reported once,
    /// naming the file and what is wrong) for a missing or malformed sheet.
    bool addSpriteFramesWithFile(const std::string& plist);
    /// nullptr for an unknown name (callers use a placeholder).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    std::size_t size() const { return frames_.size(); }
    void clear();

private:
    SpriteFrameCache() = default;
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
