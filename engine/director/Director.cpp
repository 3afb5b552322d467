#include "engine/director/Director.h"

#include <unordered_map>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/director/Scheduler.h"
#include "engine/director/Transition.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"

namespace eng {
namespace {

constexpr Size kDefaultDesign{640, 960};
constexpr double kDefaultInterval = 1.0 / 60;

TransitionFade* asFade(Scene* scene) {
    return dynamic_cast<TransitionFade*>(scene);
}

// The running scene's input receivers, topmost first (the reverse of drawing order).
struct Receivers {
    std::vector<RefPtr<Menu>> menus;
    std::vector<RefPtr<ScrollView>> scrollViews;
    std::vector<RefPtr<Layer>> layers;
};

void collect(Node* node, bool visible, Receivers& out) {
    visible = visible && node->isVisible();
    const auto& children = node->getChildrenInDrawOrder();
    auto child = children.rbegin();
    for (; child != children.rend() && (*child)->getZOrder() >= 0; ++child)
        collect(*child, visible, out);
    if (Menu* menu = node->asMenu()) {
        if (visible) out.menus.emplace_back(menu);
    } else if (ScrollView* scroll = node->asScrollView()) {
        if (visible) out.scrollViews.emplace_back(scroll);
    }
    if (Layer* layer = node->asLayer()) out.layers.emplace_back(layer);
    for (; child != children.rend(); ++child) collect(*child, visible, out);
}

Receivers receiversOf(Scene* scene) {
    Receivers r;
    if (scene) collect(scene, true, r);
    return r;
}

}  // namespace

struct Director::Routing {
    std::unordered_map<int, RefPtr<Menu>> menuTouches;
    std::unordered_map<int, std::vector<RefPtr<ScrollView>>> scrollTouches;
};

Director& Director::get() {
    // Never destroyed: nodes held by statics may die after main returns and still tell the
    // scheduler and action manager to forget them.
    static Director* director = new Director();
    return *director;
}

Director::Director()
    : routing_(std::make_unique<Routing>()),
      scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()) {}

Director::~Director() = default;

// ---- design space and view ----

void Director::setDesignResolution(Size design) {
    if (design.width > 0 && design.height > 0) design_ = design;
}

void Director::setViewSize(Size pixels) {
    if (pixels.width > 0 && pixels.height > 0) view_ = pixels;
}

Vec2 Director::convertToGL(Vec2 p) const {
    return {p.x * design_.width / view_.width,
            design_.height - p.y * design_.height / view_.height};
}

Vec2 Director::convertToView(Vec2 p) const {
    return {p.x * view_.width / design_.width,
            (design_.height - p.y) * view_.height / design_.height};
}

// ---- scenes ----

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_ || !stack_.empty()) {
        replaceScene(scene);
        return;
    }
    stack_.emplace_back(scene);
    next_ = scene;
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        logError("replaceScene: no scene");
        return;
    }
    if (stack_.empty()) {
        runWithScene(scene);
        return;
    }
    stack_.back() = scene;
    next_ = scene;
    cleanupLeaving_ = true;
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        logError("pushScene: no scene");
        return;
    }
    stack_.emplace_back(scene);
    next_ = scene;
    cleanupLeaving_ = false;
}

void Director::popScene() {
    if (stack_.size() <= 1) {
        end();
        return;
    }
    stack_.pop_back();
    next_ = stack_.back();
    cleanupLeaving_ = true;
}

void Director::end() {
    if (ended_) return;
    ended_ = true;
    if (endObserver_) endObserver_();
}

void Director::setNextScene() {
    RefPtr<Scene> old = running_;
    RefPtr<Scene> incoming = std::move(next_);
    next_ = nullptr;
    if (incoming == old) return;  // e.g. the running scene pushed and nothing after it
    routing_->menuTouches.clear();
    routing_->scrollTouches.clear();
    if (old) leave(old.get(), incoming.get());
    running_ = incoming;
    warming_.clear();
    warmingOwed_ = true;
    if (incoming && !incoming->isRunning()) incoming->onEnter();
    if (sceneObserver_) sceneObserver_(incoming.get());
}

void Director::leave(Scene* old, Scene* incoming) {
    // A fade from this scene keeps it running and shown until its switch point.
    TransitionFade* fadeIn = asFade(incoming);
    if (fadeIn && !old->isTransition() && fadeIn->getOutScene() == old &&
        fadeIn->getInScene() != old) {
        fadeIn->holdOutScene(cleanupLeaving_);
        return;
    }
    if (TransitionFade* fade = asFade(old)) {
        RefPtr<Scene> in(fade->getInScene());
        bool handedOver = fade->isFinished();
        fade->onExit();
        fade->cleanup();
        if (!handedOver && in && in.get() != incoming) in->cleanup();
        return;
    }
    old->onExit();
    if (cleanupLeaving_) old->cleanup();
}

void Director::finishTransitionIfDone(float dt) {
    TransitionFade* fade = asFade(running_.get());
    if (!fade) return;
    fade->tick(dt);
    if (!fade->isFinished() || next_) return;
    // The new scene is already running (it entered when the fade began): swap it in.
    Scene* in = fade->getInScene();
    if (!stack_.empty() && stack_.back() == fade) stack_.back() = in;
    next_ = in;
}

// ---- frame loop ----

bool Director::mainLoop(float dt) {
    if (!animating_ || ended_) return false;
    dispatchInput();
    scheduler_->update(dt);
    actions_->update(dt);
    finishTransitionIfDone(dt);
    const bool switching = next_ != nullptr;
    if (switching) setNextScene();
    if (renderer_) drawScene();
    ReleasePool::drain();
    // The scene left is gone now (the pool held what it made this frame): so are its pictures.
    if (switching) TextureCache::get().dropUnused();
    totalTime_ += dt;
    ++frames_;
    return true;
}

void Director::drawScene() {
    if (!renderer_) return;
    renderer_->beginFrame();
    if (running_) running_->visit(*renderer_, AffineTransform::identity());
    // One picture a frame: the coming screen's (read, then uploaded once decoded), else one
    // of this screen's not shown yet.
    if (const Texture* ready = TextureCache::get().stepAhead())
        renderer_->prepare(*ready);
    else
        warmOne();
    renderer_->endFrame();
}

void Director::listWarming() {
    warmingOwed_ = false;
    warming_.clear();
    Scene* scene = running_.get();
    if (TransitionFade* fade = asFade(scene)) scene = fade->getInScene();
    if (!scene) return;
    std::vector<const Node*> nodes{scene};
    while (!nodes.empty()) {
        const Node* node = nodes.back();
        nodes.pop_back();
        if (Texture* t = node->shownTexture()) warming_.emplace_back(t);
        nodes.insert(nodes.end(), node->getChildren().begin(), node->getChildren().end());
    }
}

// Uploads the next picture of the running scene that is decoded and still in CPU memory: one
// a renderer that lets them go has not uploaded yet (one that keeps them finds it uploaded
// and returns at once). One still decoding waits for a later frame.
void Director::warmOne() {
    if (warmingOwed_) listWarming();
    for (std::size_t i = warming_.size(); i-- > 0;) {
        RefPtr<Texture> t = warming_[i];
        if (t->decoding()) continue;
        warming_.erase(warming_.begin() + std::ptrdiff_t(i));
        if (!t->ready()) continue;  // uploaded and let go already
        renderer_->prepare(*t);
        return;
    }
}

void Director::reset() {
    input_.clear();
    routing_->menuTouches.clear();
    routing_->scrollTouches.clear();
    if (running_ && running_->isRunning()) running_->onExit();
    // Take everything out first: scenes die when these locals go, and their nodes still
    // talk to the scheduler and the action manager.
    warming_.clear();
    warmingOwed_ = false;
    RefPtr<Scene> running = std::move(running_), next = std::move(next_);
    std::vector<RefPtr<Scene>> stack = std::move(stack_);
    running_ = next_ = nullptr;
    stack_.clear();
    if (running) running->cleanup();
    if (auto* fade = asFade(running.get()); fade && fade->getInScene())
        fade->getInScene()->cleanup();
    for (auto& scene : stack) scene->cleanup();
    scheduler_->removeAll();
    actions_->removeAll();
    sceneObserver_ = nullptr;
    endObserver_ = nullptr;
    renderer_ = nullptr;
    design_ = view_ = kDefaultDesign;
    interval_ = kDefaultInterval;
    stats_ = false;
    animating_ = true;
    ended_ = false;
    totalTime_ = 0;
    frames_ = 0;
    cleanupLeaving_ = true;
    running = next = nullptr;
    stack.clear();
    ReleasePool::drain();
}

// ---- input ----

void Director::touchesBegan(const Touches& touches) {
    input_.push_back({Phase::Began, touches});
}
void Director::touchesMoved(const Touches& touches) {
    input_.push_back({Phase::Moved, touches});
}
void Director::touchesEnded(const Touches& touches) {
    input_.push_back({Phase::Ended, touches});
}
void Director::touchesCancelled(const Touches& touches) {
    input_.push_back({Phase::Cancelled, touches});
}
void Director::backKey() {
    input_.push_back({Phase::Back, {}});
}

void Director::dispatchInput() {
    if (input_.empty()) return;
    std::vector<InputEvent> events;
    events.swap(input_);  // what handlers queue now waits for the next frame
    for (const InputEvent& e : events) dispatch(e);
}

void Director::dispatch(const InputEvent& e) {
    // Withheld while a transition runs (and before the first scene), and from a screen that
    // has already asked to leave in this frame: it is going, whatever else it would do.
    if (!running_ || running_->isTransition() || next_) return;
    if (e.phase == Phase::Back) {
        for (const RefPtr<Layer>& layer : receiversOf(running_.get()).layers)
            if (layer->isBackKeyEnabled() && layer->isRunning()) layer->onBackKey();
        return;
    }
    if (e.touches.empty()) return;
    if (e.phase == Phase::Began)
        dispatchBegan(e.touches);
    else
        dispatchLater(e.phase, e.touches);
}

void Director::dispatchBegan(const Touches& touches) {
    Receivers r = receiversOf(running_.get());
    Touches left;
    for (const Touch& t : touches) {
        bool taken = false;
        for (const RefPtr<Menu>& menu : r.menus) {
            if (menu->isRunning() && menu->touchBegan(t)) {
                routing_->menuTouches[t.id] = menu;
                taken = true;
                break;
            }
        }
        if (taken) continue;
        auto& seen = routing_->scrollTouches[t.id];
        seen.clear();
        for (const RefPtr<ScrollView>& scroll : r.scrollViews) {
            if (scroll->isRunning() && scroll->viewRectInWorld().containsPoint(t.getLocation())) {
                seen.push_back(scroll);
                scroll->touchBegan(t);
            }
        }
        left.push_back(t);
    }
    if (left.empty()) return;
    for (const RefPtr<Layer>& layer : r.layers)
        if (layer->isTouchEnabled() && layer->isRunning()) layer->onTouchesBegan(left);
}

void Director::dispatchLater(Phase phase, const Touches& touches) {
    const bool last = phase == Phase::Ended || phase == Phase::Cancelled;
    Touches left;
    for (const Touch& t : touches) {
        if (auto it = routing_->menuTouches.find(t.id); it != routing_->menuTouches.end()) {
            RefPtr<Menu> menu = it->second;
            if (last) routing_->menuTouches.erase(it);
            if (phase == Phase::Moved) menu->touchMoved(t);
            if (phase == Phase::Ended) menu->touchEnded(t);
            if (phase == Phase::Cancelled) menu->touchCancelled(t);
            continue;
        }
        if (auto it = routing_->scrollTouches.find(t.id); it != routing_->scrollTouches.end()) {
            std::vector<RefPtr<ScrollView>> seen = it->second;
            if (last) routing_->scrollTouches.erase(it);
            for (const RefPtr<ScrollView>& scroll : seen) {
                if (phase == Phase::Moved)
                    scroll->touchMoved(t);
                else
                    scroll->touchEnded(t);
            }
        }
        left.push_back(t);
    }
    if (left.empty()) return;
    for (const RefPtr<Layer>& layer : receiversOf(running_.get()).layers) {
        if (!layer->isTouchEnabled() || !layer->isRunning()) continue;
        if (phase == Phase::Moved) layer->onTouchesMoved(left);
        if (phase == Phase::Ended) layer->onTouchesEnded(left);
        if (phase == Phase::Cancelled) layer->onTouchesCancelled(left);
    }
}

}  // namespace eng
