#pragma once
// Shared by the scene-graph, action and director tests: a fresh director for every test,
// frames advanced one 1/60 s step at a time, a running scene to put nodes in, and a check
// that every engine object made during the test is gone at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace plumbrix_test {

constexpr float kFrame = 1.0f / 60;

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::get().reset();
        eng::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        liveBefore = eng::Ref::liveCount();
    }
    void TearDown() override {
        eng::Director::get().reset();
        eng::SpriteFrameCache::get().clear();
        eng::TextureCache::get().clear();
        eng::setLogSink(nullptr);
        EXPECT_EQ(eng::Ref::liveCount(), liveBefore) << "engine objects outlived the test";
    }

    static eng::Director& director() { return eng::Director::get(); }
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) eng::Director::get().mainLoop(dt);
    }
    /// Runs a fresh scene and returns it; nodes added to it are running at once.
    static eng::Scene* runScene() {
        eng::Scene* scene = eng::Scene::create();
        eng::Director::get().runWithScene(scene);
        return scene;
    }

    std::vector<std::string> logLines;
    std::vector<std::string> events;  ///< what probe layers were told (outlives TearDown)
    std::size_t liveBefore = 0;
};

/// A layer that writes down what it was told, for routing and lifecycle tests.
class ProbeLayer : public eng::Layer {
public:
    static ProbeLayer* create(std::vector<std::string>* log, std::string name) {
        auto* layer = new ProbeLayer(log, std::move(name));
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onEnter() override {
        Layer::onEnter();
        note("enter");
    }
    void onExit() override {
        Layer::onExit();
        note("exit");
    }
    void onTouchesBegan(const eng::Touches& t) override { touches("began", t); }
    void onTouchesMoved(const eng::Touches& t) override { touches("moved", t); }
    void onTouchesEnded(const eng::Touches& t) override { touches("ended", t); }
    void onBackKey() override { note("back"); }
    void update(float) override { note("tick"); }

private:
    ProbeLayer(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    ~ProbeLayer() override { note("gone"); }
    void note(const std::string& what) {
        if (log_) log_->push_back(name_ + " " + what);
    }
    void touches(const std::string& phase, const eng::Touches& t) {
        std::string ids;
        for (const eng::Touch& touch : t) ids += " " + std::to_string(touch.id);
        note(phase + ids);
    }
    std::vector<std::string>* log_;
    std::string name_;
};

/// A scene holding one probe layer.
inline eng::Scene* probeScene(std::vector<std::string>* log, const std::string& name,
                              ProbeLayer** layerOut = nullptr) {
    eng::Scene* scene = eng::Scene::create();
    ProbeLayer* layer = ProbeLayer::create(log, name);
    scene->addChild(layer);
    if (layerOut) *layerOut = layer;
    return scene;
}

inline eng::Touch touchAt(int id, eng::Vec2 view) {
    return eng::Touch{id, view, view};
}

/// Keeps the quads of the last frame and the screen fills (transitions).
class QuadLog : public eng::Renderer {
public:
    void beginFrame() override {
        quads.clear();
        fills.clear();
        ++frames;
    }
    void drawQuad(const eng::DrawQuad& q) override { quads.push_back(q); }
    void pushClip(const eng::Rect&) override {}
    void popClip() override {}
    void fillScreen(eng::Color4B c) override { fills.push_back(c); }
    void endFrame() override {}
    /// The red channel of each quad, in drawing order (tests colour their sprites by id).
    std::vector<int> reds() const {
        std::vector<int> out;
        for (const auto& q : quads) out.push_back(q.color.r);
        return out;
    }
    std::vector<eng::DrawQuad> quads;
    std::vector<eng::Color4B> fills;
    int frames = 0;
};

}  // namespace plumbrix_test
