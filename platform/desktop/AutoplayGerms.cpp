// The germ blaster's player: the claw shot from under a germ and steered along with it while
// it rises, the vacuum's mouth chased onto the specks, and the laser aimed where a ball will
// be when the shot gets there. Speeds come from watching the nodes move frame to frame.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/scene/Node.h"
#include "minigames/GermsLayout.h"
#include "platform/desktop/AutoplayKit.h"

namespace desktop::autoplay {
namespace {

namespace germs = plumbrix::germs;

constexpr const char* germsImage(germs::Part part) {
    return imageOf(germs::kParts, part);
}

struct GermImages {
    const char* gun = germsImage(germs::Part::GermGun);
    const char* button = germsImage(germs::Part::GermGunButton);
    const char* claw = germsImage(germs::Part::Claw);
    const char* vacuum = germsImage(germs::Part::Vacuum);
    const char* mouth = germsImage(germs::Part::VacuumMouth);
    const char* ballGun = germsImage(germs::Part::BallGun);
    const char* ball = germs::kBallImage;
};
constexpr GermImages kGerms{};
/// The germs as they fly and as they burst, and the specks, each a numbered set.
struct Sets {
    std::vector<std::string> flying = numberedImages(germs::kGermImage, germs::kGermCount);
    std::vector<std::string> bursts = numberedImages(germs::kGermBurstImage, germs::kGermCount);
    std::vector<std::string> specks = numberedImages(germs::kDirt.image, germs::kDirt.kinds);
};
const Sets& sets() {
    static const Sets built;
    return built;
}
constexpr eng::Vec2 kNowhere{600, 900};
constexpr float kReachTop = 600;   ///< the claw's tip gets about this high
constexpr int kClawRise = 16;      ///< frames the claw rises (and catches)
constexpr float kShotSpeed = 16;   ///< points a frame, straight up
constexpr float kShotAbove = 140;  ///< a shot starts this far above the gun
constexpr float kShotRight = 20;
constexpr int kReload = 62;    ///< frames between two shots
constexpr float kFinger = 40;  ///< the finger's speed, points a frame

eng::Vec2 stepTowards(eng::Vec2 from, eng::Vec2 to, float most) {
    float d = from.distance(to);
    return d <= most ? to : from + (to - from) * (most / d);
}

class GermsPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        watch(look, context.frame);
        if (context.frame < 60) return plan.wait(int(60 - context.frame));
        if (const eng::Node* gun = look.first(kGerms.gun)) return claw(look, *gun, context, plan);
        const eng::Node* vacuum = look.any(kGerms.vacuum);
        if (vacuum && vacuum->getOpacity() == 255 && specks(look) > 0)
            return vacuumUp(look, *vacuum, context, plan);
        if (const eng::Node* ballGun = look.first(kGerms.ballGun))
            return shoot(look, *ballGun, context, plan);
        if (context.fingerDown) return plan.up(context.finger);
        plan.wait(10);
    }

private:
    // ---- the claw ----

    void claw(const Look& look, const eng::Node& gun, const Context& context, Plan& plan) {
        const eng::Node* clawNode = childShowing(gun, kGerms.claw);
        const eng::Node* tip = clawNode ? blankChild(*clawNode) : nullptr;
        if (!tip) return plan.wait(10);
        if (!named_) {
            plan.moment("germs");
            named_ = true;
        }
        eng::Vec2 tipAt = toScene(*clawNode, tip->getPosition());
        if (context.fingerDown) {
            // Rising: the gun follows the finger's x, so keep the tip under the germ.
            if (--steering_ <= 0 || !target_) return plan.up(context.finger);
            eng::Vec2 next = position(*target_) + velocity(*target_);
            float x = context.finger.x + (next.x - tipAt.x);
            return plan.move(stepTowards(context.finger, {x, context.finger.y}, 60));
        }
        // After a catch the gun stays locked until the burst has faded and a touch ends.
        if (busy(look)) return plan.wait(6);
        if (locked_) {
            locked_ = false;
            plan.tap(kNowhere, 2);
            return;
        }
        if (clawNode->getOpacity() != 255 || std::fabs(tipAt.y - home(tipAt)) > 2)
            return plan.wait(2);
        target_ = aim(look, tipAt);
        if (!target_) return plan.wait(2);
        const eng::Node* button = childShowing(gun, kGerms.button);
        if (!button) return plan.wait(10);
        steering_ = kClawRise + 2;
        locked_ = true;  // a catch locks the gun; unlocking costs one harmless tap
        plan.down(centre(*button));
    }

    float home(eng::Vec2 tipAt) {
        if (tipHome_ < 0) tipHome_ = tipAt.y;
        return tipHome_;
    }

    // A free germ inside the claw's reach that stays there for the rise.
    const eng::Node* aim(const Look& look, eng::Vec2 tipAt) {
        const eng::Node* best = nullptr;
        float bestScore = 1e9f;
        for (const std::string& image : sets().flying) {
            for (const eng::Node* germ : look.shown(image)) {
                if (germ->getOpacity() != 255) continue;
                eng::Vec2 later = position(*germ) + velocity(*germ) * 8;
                if (!onScreen(later, 40) || later.y < tipAt.y + 60 || later.y > kReachTop - 40)
                    continue;
                float score = std::fabs(later.x - tipAt.x) + std::fabs(velocity(*germ).y) * 20;
                if (score < bestScore) best = germ, bestScore = score;
            }
        }
        return best;
    }

    // A germ caught and shaking, or its burst still showing.
    bool busy(const Look& look) const {
        for (std::size_t n = 0; n < sets().flying.size(); ++n) {
            for (const eng::Node* g : look.shown(sets().flying[n]))
                if (g->getOpacity() != 255) return true;
            if (!look.shown(sets().bursts[n]).empty()) return true;
        }
        return false;
    }

    // ---- the vacuum ----

    int specks(const Look& look) const {
        int free = 0;
        for (const std::string& image : sets().specks)
            for (const eng::Node* s : look.all(image)) free += s->getOpacity() == 255;
        return free;
    }

    void vacuumUp(const Look& look, const eng::Node& vacuum, const Context& context, Plan& plan) {
        if (!named2_) {
            plan.moment("germs-vacuum");
            named2_ = true;
        }
        if (!context.fingerDown) return plan.down(centre(vacuum));
        const eng::Node* mouth = childShowing(vacuum, kGerms.mouth);
        if (!mouth) return plan.up(context.finger);
        eng::Vec2 offset = toScene(vacuum, mouth->getPosition()) - context.finger;
        const eng::Node* best = nullptr;
        for (const std::string& image : sets().specks) {
            for (const eng::Node* s : look.shown(image)) {
                if (s->getOpacity() != 255 || !onScreen(centre(*s) - offset, 10)) continue;
                if (!best || centre(*s).distance(context.finger + offset) <
                                 centre(*best).distance(context.finger + offset))
                    best = s;
            }
        }
        if (!best) return plan.wait(1);
        plan.move(stepTowards(context.finger, position(*best) + velocity(*best) - offset, kFinger));
    }

    // ---- the laser ----

    void shoot(const Look& look, const eng::Node& gun, const Context& context, Plan& plan) {
        std::vector<const eng::Node*> balls;
        for (const eng::Node* b : look.shown(kGerms.ball))
            if (b->getScale() > 0) balls.push_back(b);
        if (balls.size() >= 8 && !named3_) {
            plan.moment("germs-balls");
            named3_ = true;
        }
        if (balls.empty()) {
            // The last ball went in a shot's flight: a touch end hands over.
            if (context.fingerDown) return plan.up(context.finger);
            plan.tap(kNowhere, 2);
            return plan.wait(30);
        }
        const eng::Node* button = childShowing(gun, kGerms.button);
        if (!button) return plan.wait(10);
        long now = context.frame;
        if (!context.fingerDown) {
            lastShot_ = now;
            return plan.down(centre(*button));
        }
        // Held: the gun follows the finger's x; let go and press again to fire when aimed.
        eng::Vec2 gunAt = placeOf(gun);
        std::optional<float> x = intercept(balls, gunAt, now - lastShot_ >= kReload - 2 ? 2 : 0);
        if (!x) return plan.wait(1);
        float want = std::clamp(*x - kShotRight, 30.0f, kDesign.width - 30);
        eng::Vec2 to = stepTowards(context.finger,
                                   {context.finger.x + (want - gunAt.x), context.finger.y}, 60);
        if (now - lastShot_ >= kReload && std::fabs(want - gunAt.x) < 3)
            return plan.up(context.finger);
        plan.move(to);
    }

    // Where a shot fired `delay` frames from now meets the nearest ball, as x.
    std::optional<float> intercept(const std::vector<const eng::Node*>& balls, eng::Vec2 gunAt,
                                   int delay) {
        std::optional<float> best;
        float soonest = 1e9f;
        for (const eng::Node* ball : balls) {
            eng::Vec2 p = position(*ball), v = velocity(*ball);
            float y0 = gunAt.y + kShotAbove;
            float closing = kShotSpeed - v.y;
            if (closing < 2) continue;
            float t = (p.y + v.y * delay - y0) / closing + delay;
            eng::Vec2 at = p + v * t;
            if (t < 0 || !onScreen(at, 20) || t > 50) continue;
            if (t < soonest) soonest = t, best = at.x;
        }
        return best;
    }

    // ---- watching things move ----

    // Positions now and their change per frame since the last look.
    void watch(const Look& look, long frame) {
        std::map<const eng::Node*, Track> now;
        auto keep = [&](const eng::Node* n) {
            Track t{placeOf(*n), {}, frame};
            if (auto it = tracks_.find(n); it != tracks_.end() && it->second.frame < frame)
                t.velocity = (t.at - it->second.at) / float(frame - it->second.frame);
            now[n] = t;
        };
        for (const std::string& image : sets().flying)
            for (const eng::Node* g : look.shown(image)) keep(g);
        for (const std::string& image : sets().specks)
            for (const eng::Node* s : look.shown(image)) keep(s);
        for (const eng::Node* b : look.shown(kGerms.ball)) keep(b);
        tracks_ = std::move(now);
    }
    eng::Vec2 position(const eng::Node& n) const {
        auto it = tracks_.find(&n);
        return it == tracks_.end() ? placeOf(n) : it->second.at;
    }
    eng::Vec2 velocity(const eng::Node& n) const {
        auto it = tracks_.find(&n);
        return it == tracks_.end() ? eng::Vec2() : it->second.velocity;
    }

    struct Track {
        eng::Vec2 at, velocity;
        long frame;
    };
    std::map<const eng::Node*, Track> tracks_;
    const eng::Node* target_ = nullptr;
    int steering_ = 0;
    bool locked_ = false;
    float tipHome_ = -1;
    long lastShot_ = -1000;
    bool named_ = false, named2_ = false, named3_ = false;
};

}  // namespace

std::unique_ptr<Player> germsPlayer() {
    return std::make_unique<GermsPlayer>();
}

}  // namespace desktop::autoplay
