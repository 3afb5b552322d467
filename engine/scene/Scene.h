#pragma once
// The root of what the director runs: content size is the design size, anchor (0, 0).
#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    /// True for the director's transition scenes (touches and the back key are withheld).
    virtual bool isTransition() const { return false; }

protected:
    Scene();
    ~Scene() override;
};

}  // namespace eng
