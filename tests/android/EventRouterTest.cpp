// The phone's SDL events as the game sees them: fingers as touches in scene coordinates,
// the back key, the trips to the background and back, the app's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "platform/android/jni/EventRouter.h"

namespace phone {
namespace {

constexpr float kFrame = 1.0f / 60;
// A phone's drawable, not the design's shape: the stretch must be undone per axis.
constexpr eng::Size kView{1080, 2340};

// One recorded event. The defaulted comparison lets a test check kind, id and point of a whole
// list at once; the back key has no finger and is stored with id -1 and a default point.
struct Seen {
    std::string what;  ///< "began", "moved", "ended", "cancelled", "back"
    int id = -1;
    eng::Vec2 at;  ///< scene coordinates
    bool operator==(const Seen&) const = default;
};

// Writes what it receives into a vector owned by the test, which must outlive the layer.
class Probe : public eng::Layer {
public:
    // Touches and the back key are both switched on here, as the tests watch for both. The caller
    // gets an autoreleased layer and must not delete it.
    static Probe* create(std::vector<Seen>* seen) {
        auto* p = new Probe(seen);
        p->init();
        p->setTouchEnabled(true);
        p->setBackKeyEnabled(true);
        p->autorelease();
        return p;
    }
    void onTouchesBegan(const eng::Touches& t) override { note("began", t); }
    void onTouchesMoved(const eng::Touches& t) override { note("moved", t); }
    void onTouchesEnded(const eng::Touches& t) override { note("ended", t); }
    void onTouchesCancelled(const eng::Touches& t) override { note("cancelled", t); }
    void onBackKey() override { seen_->push_back({"back", -1, {}}); }

private:
    explicit Probe(std::vector<Seen>* seen) : seen_(seen) {}
    void note(const char* what, const eng::Touches& touches) {
        for (const eng::Touch& t : touches) seen_->push_back({what, t.id, t.getLocation()});
    }
    std::vector<Seen>* seen_;
};

// Keeps the calls in order, so a test can see both a repeated call and a swapped pair.
class ProbeApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

class EventRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director& d = eng::Director::get();
        // The director is shared by the tests in this process, so each one starts by clearing it.
        d.reset();
        d.setViewSize(kView);
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(Probe::create(&seen));
        d.runWithScene(scene);
        // One frame puts the scene in place before the first event is sent.
        d.mainLoop(kFrame);
    }
    // Runs before the fixture's members are destroyed, so the probe is let go while `seen` still
    // exists.
    void TearDown() override { eng::Director::get().reset(); }

    // SDL gives finger positions as fractions of the window, from 0 to 1, with y growing
    // downwards.
    static SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A `repeat` other than 0 marks a key that is being held down.
    static SDL_Event keyEvent(SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    // Handles the events, then runs the frame that delivers what they queued.
    void send(std::initializer_list<SDL_Event> events) {
        // A true result means the loop goes on, so events that end it are handed to the router
        // directly instead.
        for (const SDL_Event& e : events) EXPECT_TRUE(router.handle(e));
        eng::Director::get().mainLoop(kFrame);
    }

    std::vector<Seen> seen;
    // Must be declared before `router`, which is built with a reference to it.
    ProbeApp app;
    EventRouter router{app};
};

// The scene is 640 by 960: x is 0.25 * 640 = 160 and y is (1 - 0.75) * 960 = 240. The 1080 by 2340
// view must leave no trace in the result. One frame delivers the three kinds in the order they
// came.
TEST_F(EventRouterTest, FingerFractionsBecomeScenePointsWithYUp) {
    send({fingerEvent(SDL_FINGERDOWN, 7, 0.25f, 0.75f),
          fingerEvent(SDL_FINGERMOTION, 7, 0.5f, 0.5f), fingerEvent(SDL_FINGERUP, 7, 1.0f, 0.0f)});
    const std::vector<Seen> expected = {
        {"began", 0, {160, 240}}, {"moved", 0, {320, 480}}, {"ended", 0, {640, 960}}};
    EXPECT_EQ(seen, expected);
}

// Finger 1001 gets id 0 and 2002 gets 1. Once 1001 lifts, 3003 takes over the freed 0, while 2002
// still moves as 1.
TEST_F(EventRouterTest, EachFingerKeepsItsOwnIdAndFreedIdsAreReused) {
    send({fingerEvent(SDL_FINGERDOWN, 1001, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERDOWN, 2002, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERUP, 1001, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERDOWN, 3003, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERMOTION, 2002, 0.5f, 0.5f)});
    std::vector<std::pair<std::string, int>> got;
    for (const Seen& s : seen) got.emplace_back(s.what, s.id);
    const std::vector<std::pair<std::string, int>> expected = {
        {"began", 0}, {"began", 1}, {"ended", 0}, {"began", 0}, {"moved", 1}};
    EXPECT_EQ(got, expected);
}

// Finger 5 never went down, so its move and lift vanish. The second down of finger 6 comes while
// it is already down and adds nothing either.
TEST_F(EventRouterTest, FingersNotSeenGoingDownAreIgnored) {
    send({fingerEvent(SDL_FINGERMOTION, 5, 0.5f, 0.5f), fingerEvent(SDL_FINGERUP, 5, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERDOWN, 6, 0.5f, 0.5f), fingerEvent(SDL_FINGERDOWN, 6, 0.1f, 0.1f)});
    // An ASSERT, since the next line reads the first element and must not run on an empty list.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].what, "began");
}

// The repeat, Escape and Backspace are still handled with a true result, but reach the layer as
// nothing.
TEST_F(EventRouterTest, OnlyAFreshAndroidBackKeyIsTheBackKey) {
    send({keyEvent(SDLK_AC_BACK), keyEvent(SDLK_AC_BACK, 1), keyEvent(SDLK_ESCAPE),
          keyEvent(SDLK_BACKSPACE)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].what, "back");
}

// A foreground event with no background before it makes no call, and the three background events
// count as one trip.
TEST_F(EventRouterTest, BackgroundAndForegroundReachTheAppOnceEach) {
    send({plain(SDL_APP_DIDENTERFOREGROUND), plain(SDL_APP_WILLENTERBACKGROUND),
          plain(SDL_APP_DIDENTERBACKGROUND), plain(SDL_APP_WILLENTERBACKGROUND)});
    EXPECT_TRUE(router.inBackground());
    EXPECT_FALSE(router.takeReturned());
    send({plain(SDL_APP_WILLENTERFOREGROUND), plain(SDL_APP_DIDENTERFOREGROUND),
          plain(SDL_APP_DIDENTERFOREGROUND)});
    EXPECT_FALSE(router.inBackground());
    // The first take reports the return and clears it, so the second finds nothing.
    EXPECT_TRUE(router.takeReturned());
    EXPECT_FALSE(router.takeReturned());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(EventRouterTest, FingersDownWhenTheAppLeavesAreCancelledAndForgotten) {
    send({fingerEvent(SDL_FINGERDOWN, 9, 0.5f, 0.5f),
          fingerEvent(SDL_FINGERMOTION, 9, 0.25f, 0.5f)});
    // No frame runs between leaving and returning, so the cancellation waits in the queue until
    // the send below delivers it.
    for (const SDL_Event& e :
         {plain(SDL_APP_WILLENTERBACKGROUND), plain(SDL_APP_DIDENTERFOREGROUND)})
        router.handle(e);
    send({fingerEvent(SDL_FINGERUP, 9, 0.5f, 0.5f)});
    ASSERT_EQ(seen.size(), 3u);
    // The lift of finger 9 adds no fourth entry, as the finger was forgotten. The cancellation
    // carries its last position: 0.25 * 640 = 160 and 0.5 * 960 = 480.
    EXPECT_EQ(seen[2], (Seen{"cancelled", 0, {160, 480}}));
}

// A false result is the signal to leave the loop. Low memory does not end it, nor does it count as
// a lost renderer; the device reset does count, and is reported to the first take only.
TEST_F(EventRouterTest, QuitAndTerminationEndTheLoopAndALostContextIsToldOnce) {
    EXPECT_FALSE(router.handle(plain(SDL_QUIT)));
    EXPECT_FALSE(router.handle(plain(SDL_APP_TERMINATING)));
    EXPECT_TRUE(router.handle(plain(SDL_APP_LOWMEMORY)));
    EXPECT_FALSE(router.takeRendererLost());
    EXPECT_TRUE(router.handle(plain(SDL_RENDER_DEVICE_RESET)));
    EXPECT_TRUE(router.takeRendererLost());
    EXPECT_FALSE(router.takeRendererLost());
}

}  // namespace
}  // namespace phone
