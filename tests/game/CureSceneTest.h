#pragma once
// The cure station in the headless harness, driven through its touch handlers frame by
// frame: helpers that play each phase the way a child would, and that aim a tool so that
// its check point lands on a blemish wherever the figure is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "minigames/LiceMiniGame.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/CureScene.h"
#include "tests/game/Harness.h"

namespace plumbrix::test {

/// Phases to play up to, in order.
enum class Phase { Setup, Marking, Cutting, Shaving, ToolsButton, Treatment };

class CureFixture {
public:
    explicit CureFixture(int patient) {
        SelectionScene::characterselected = patient;
        h.run(CureScene::createScene());
        h.step();
        c = h.screen<CureScene>();
        figure = Character::INSTANCE.get();
    }

    // ---- one finger ----
    void press(eng::Vec2 p) {
        h.touchDown(p);
        h.step();
    }
    void move(eng::Vec2 p) {
        h.touchMove(p);
        h.step();
    }
    void lift(eng::Vec2 p = {600, 500}) {
        h.touchUp(p);
        h.step();
    }
    void tap(const eng::Node* node) { h.tap(Harness::centreOf(*node)); }
    void wait(float seconds) { h.advance(seconds); }

    /// A blemish's centre where it is drawn.
    static eng::Vec2 shown(const eng::Node* piece) {
        return piece->getParent()->convertToWorldSpace(piece->getPosition());
    }

    // ---- the three first phases ----
    void markall() {
        wait(1.0f);  // the marker table slides in
        tap(c->markertable);
        for (int i = 0; i < 6; ++i) {
            tap(c->marker);
            wait(1.05f);
        }
    }
    /// With one finger held down all along: the scissors follow again after each fall.
    void cutall() {
        press(Harness::centreOf(*c->scissors));
        const eng::Vec2 tip = tipoffset(c->scissors, c->scissorstip);
        for (eng::Sprite* lock : figure->scissorhair) {
            move(shown(lock) - tip);
            wait(3.65f);
        }
        lift();
    }
    void shaveall() {
        for (int i = 0; i < 7; ++i) {
            tap(c->erasermachine);
            wait(1.05f);
        }
    }
    void playto(Phase phase) {
        if (phase >= Phase::Marking) wait(1.0f);
        if (phase >= Phase::Cutting) markall();
        if (phase >= Phase::Shaving) cutall();
        if (phase >= Phase::ToolsButton) shaveall();
        if (phase >= Phase::Treatment) {
            tap(c->toolsbutton);
            wait(1.05f);
        }
    }

    // ---- tools ----
    /// Where `point` of `child` (in `tool`'s space) sits relative to the tool's position.
    static eng::Vec2 tipoffset(const eng::Node* tool, const eng::Node* child) {
        return tool->convertToWorldSpace(child->getPosition()) - tool->getPosition();
    }
    /// The tool's check point relative to where the finger puts it.
    eng::Vec2 reach(const eng::Sprite* tool) const {
        const float height = tool->getContentSize().height;
        if (tool == c->cutter) return {0, 0.5f * height};
        if (tool == c->tuzer) return {0, 0.3f * height};
        if (tool == c->puspicker) return tipoffset(tool, c->pickedpus);
        if (tool == c->syringe) return tipoffset(tool, c->syringetip);
        if (tool == c->injection) return tipoffset(tool, c->injectiontip);
        return tipoffset(tool, c->tubenozzle);
    }
    void take(eng::Sprite* tool) {
        press(Harness::centreOf(*tool));
        ASSERT_EQ(tool->getTag(), 1) << tool->imageName();
    }
    /// Moves the held tool so that its check point is on `target` (scene coordinates). The
    /// finger has to be on the screen: the images' sizes decide whether a blemish is in reach.
    void aim(const eng::Sprite* tool, eng::Vec2 target) {
        const eng::Vec2 finger = target - reach(tool);
        EXPECT_TRUE(finger.x >= 0 && finger.x <= 640 && finger.y >= 0 && finger.y <= 960)
            << tool->imageName() << " would need a finger at (" << finger.x << ", " << finger.y
            << ")";
        move(finger);
    }

    eng::Sprite* blister(int tag) const {
        for (eng::Sprite* b : figure->blisters)
            if (b->getTag() == tag) return b;
        return nullptr;
    }

    // ---- the six tools played to their end ----
    void cutwounds() {
        take(c->cutter);
        for (eng::Sprite* wound : figure->wounds) aim(c->cutter, shown(wound));
        lift();
    }
    void pickpus() {
        take(c->puspicker);
        for (eng::Sprite* drop : figure->pus) {
            aim(c->puspicker, shown(drop));
            wait(1.0f);  // the pus tray slides in
            aim(c->puspicker, Harness::centreOf(*c->pustray));
        }
        lift();
    }
    void wipebigwound() {
        take(c->tuzer);
        for (int i = 0; i < 43; ++i) aim(c->tuzer, shown(figure->bigwound));
        lift();
    }
    void popblisters() {
        take(c->syringe);
        for (int tag : {1, 3}) {
            aim(c->syringe, shown(blister(tag)));
            wait(5.6f);  // fills, flies off, comes back
        }
        lift();
    }
    void injectbumps() {
        take(c->injection);
        for (int tag : {2, 4}) {
            aim(c->injection, shown(blister(tag)));
            wait(2.5f);
        }
        lift();
    }
    void makecream() {
        take(c->tube);
        aim(c->tube, shown(figure->dandruff[0]));
        lift();
    }
    void rubcream() {
        wait(1.0f);  // grown
        const eng::Vec2 at = shown(c->creamdrop);
        press(at + eng::Vec2(0, 20));
        for (int i = 0; i < 85; ++i) move(at + eng::Vec2(float(i % 2) * 4, 0));
        lift(at);
    }

    /// Every counted tool done and the big wound wiped, the cream last: after the rub's touch
    /// end the station counts five and waits for one more touch to finish.
    void treatall() {
        wipebigwound();
        cutwounds();
        pickpus();
        popblisters();
        injectbumps();
        makecream();
        rubcream();
    }

    /// Taps lice as they cross the screen until fifteen are squashed and the finger lifted.
    bool squashall(int maxFrames = 60 * 180) {
        LiceMiniGame* hunt = h.screen<LiceMiniGame>();
        if (!hunt) return false;
        for (int f = 0; f < maxFrames && hunt->squashcount < 15; ++f) {
            auto onscreen = std::find_if(hunt->lice.begin(), hunt->lice.end(), [](auto* l) {
                const eng::Vec2 p = l->getPosition();
                return p.x > 2 && p.x < 638 && p.y > 2 && p.y < 958;
            });
            if (onscreen == hunt->lice.end()) {
                h.step();
                continue;
            }
            const eng::Vec2 p = (*onscreen)->getPosition();
            h.touchDown(p);
            h.step();
            if (hunt->squashcount == 15) break;
            h.touchUp(p);
            h.step();
        }
        if (hunt->squashcount != 15) return false;
        lift();
        return true;
    }

    Harness h{{.launch = false}};
    CureScene* c = nullptr;
    Character* figure = nullptr;
};

/// A table of cases, each played on a fresh station for patient 1.
template <class Case>
class CureCaseTest : public ::testing::TestWithParam<Case>, public CureFixture {
public:
    CureCaseTest() : CureFixture(1) {}
};

}  // namespace plumbrix::test
