#pragma once
// The hair style choice: the zoomed-in patient over an open book whose page scrolls a strip of
// fourteen style cards. Touching a card puts that style on the patient; the next button, shown
// after the first choice, leads to the closing screen.
#include <vector>

#include "app/Station.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class Character;

class HairChangeScene : public Station<HairChangeScene> {
public:
    bool init() override;
    void onBackKey() override;

    /// The "last" interstitial.
    void ShowAd();
    /// Replaces the patient's hair with style `style` (1 to 14) of its set, with a sparkle.
    void createhair(int style);

    /// The patient figure this layer shows.
    Character* character = nullptr;
    eng::ScrollView* scrollview = nullptr;
    /// The fourteen cards in style order; each card's tag is its style number.
    std::vector<eng::Sprite*> cards;
    eng::Sprite* book = nullptr;
    eng::Sprite* midbook = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    /// The figure's pose here, once the figure is on the layer.
    void showpatient();
    /// The strip, its content sized, not yet placed.
    eng::ScrollView* makestrip() const;
    /// The fourteen cards of the patient's set, into the strip's content.
    void createcards();
    /// The cards whose box, in the strip's content, holds the scene point `p`: the view's
    /// clipping is not consulted, so a card scrolled out of sight still counts.
    std::vector<eng::Sprite*> cardsat(eng::Vec2 p) const;
    void choose(eng::Sprite* card);
    void tapnext();
};

}  // namespace plumbrix
