#pragma once
// The hair cutting station: outline a hair patch with the marker, cut along it, lift it into
// the bowl with the tweezers, then trim the machine's six strands; the machine's light blinks
// and the hair dots station follows. It draws its own picture of the patient.
#include <vector>

#include "app/Station.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class HairCuttingScene : public Station<HairCuttingScene> {
public:
    /// A tool taken by a touch: dragged (tag 1) until it covers the hair patch, then moved one
    /// step per touch. The touch flag is off while a move runs.
    struct Tool {
        eng::Sprite* node = nullptr;
        bool touchenabled = true;
        bool placed = false;
        int step = 0;
    };

    bool init() override;
    void onBackKey() override;

    /// The "mid" interstitial.
    void ShowAd();
    /// The marker's cap flies off to the left, spinning.
    void moveandrotatecover(eng::Node* cap);
    void movemarker(int step);
    void enablemarkertouch();
    void movecutter(int step);
    void enablecuttertouch();
    /// The tweezers' checks on every drag move: take the cut patch, drop it into the bowl.
    void catchhairpiece();
    void drophair();
    void playmachinesound();
    void movecutter2(int step);
    void enablecutter2touch();
    void setnodevisible(eng::Node* node);
    /// On to the hair dots station, without a transition.
    void changeScene();

    Tool marker;
    Tool cutter;
    Tool cutter2;  ///< tapped only, never dragged, never "placed"

    eng::Sprite* patient = nullptr;
    eng::Sprite* hairpatch = nullptr;
    eng::Sprite* tablemarker = nullptr;
    eng::Sprite* markercap = nullptr;
    std::vector<eng::Vec2> outlinepoints;
    std::vector<eng::Sprite*> outlines;  ///< strokes 1-4 (the layer holds them)
    eng::Sprite* tweezers = nullptr;
    eng::Sprite* heldhair = nullptr;
    eng::Sprite* bowl = nullptr;
    eng::Sprite* bowlhair = nullptr;  ///< the piece dropped into the bowl, once there
    eng::Sprite* machine = nullptr;
    eng::Sprite* machinelight = nullptr;
    std::vector<eng::Vec2> machinehairpoints;
    std::vector<eng::Sprite*> machinehairs;  ///< strands 1-6 (the machine holds them)
    eng::Sprite* handhint = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void build();
    void takemarker();
    void touchtool(Tool& tool, void (HairCuttingScene::*move)(int));
    void dragtool(Tool& tool, eng::Vec2 point, void (HairCuttingScene::*move)(int));
    void tapcutter2();
    bool dragging(const Tool& tool) const;
    bool usable(const Tool& tool, eng::Vec2 point) const;
    eng::Vec2 intweezers(const eng::Node* node) const;
};

}  // namespace plumbrix
