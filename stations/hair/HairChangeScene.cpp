/*
 * Builds the hair style screen from layout tables and lets the player try styles on the figure.
 * While the pieces are built, the figure arrives and the strip is filled with cards, each tagged
 * with its style number. A touch is converted into the strip's content, and the tag of the card
 * found there selects the hair image and reveals the next button. Next hands the figure on to the
 * closing screen, while the back key returns to the maze. The selected patient decides which set
 * of cards, hairs and positions is used throughout.
 */
#include "stations/hair/HairChangeScene.h"

#include <string>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairChangeLayout.h"

namespace plumbrix {

using namespace hairchange;

namespace {

// Patient 2 gets the second set; every other value falls back to the first, so the index stays in
// range.
const StyleSet& styleset() {
    return kStyleSets[SelectionScene::characterselected == 2 ? 1 : 0];
}

// Replaces the first "%d" only, and returns a pattern without one unchanged. Style 3 turns
// "hairchangescene/grid/%d.png" into "hairchangescene/grid/3.png".
std::string stylefile(const char* pattern, int style) {
    std::string file = pattern;
    if (auto at = file.find("%d"); at != std::string::npos)
        file.replace(at, 2, std::to_string(style));
    return file;
}

constexpr std::array<pieces::Binding<HairChangeScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&HairChangeScene::background, HairChangeScene>(Part::Background),
    pieces::bind<&HairChangeScene::character>(Part::Figure),
    pieces::bind<&HairChangeScene::scrollview>(Part::Strip),
    pieces::bind<&HairChangeScene::book>(Part::Book),
    pieces::bind<&HairChangeScene::midbook>(Part::BookMiddle),
    pieces::bind<&HairChangeScene::nextbtn, HairChangeScene>(Part::NextButton),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool HairChangeScene::init() {
    if (!beginSetup()) return false;
    runAction(after(kAdDelay, [this] { ShowAd(); }));
    // The first callback supplies nodes for parts that are not plain images. The second does the
    // follow-up work for a part, and relies on the character and scrollview members being bound by
    // then.
    pieces::build(
        *this, *this, kParts, kMembers, winsize, 1,
        [this](Part part) -> eng::Node* {
            if (part == Part::Strip) return makestrip();
            return Character::given(part);
        },
        [this](Part part, eng::Node&) {
            if (part == Part::Figure) showpatient();
            if (part == Part::Strip) createcards();
        });
    playPatientMusic();
    finishSetup();
    return true;
}

void HairChangeScene::showpatient() {
    // The figure keeps the hair it arrives with.
    character->arrive();
}

eng::ScrollView* HairChangeScene::makestrip() const {
    eng::ScrollView* strip = eng::ScrollView::create(kStrip.view, nullptr);
    strip->setDirection(eng::ScrollView::Direction::Horizontal);
    // The content is wider than the view, which is what leaves room to scroll: a window 1000 wide
    // gives content 3300 wide behind a view of 550.
    strip->getContainer()->setContentSize(
        {winsize.width * kStrip.contentWidths, kStrip.contentHeight});
    return strip;
}

// Lays the cards from left to right by their real widths. In a window 1000 wide the first stands
// at x 100; if it is 120 wide, the next stands at 100 + 120 + 30 = 250.
void HairChangeScene::createcards() {
    eng::Node* content = scrollview->getContainer();
    const StyleSet& set = styleset();
    float x = winsize.width * kStrip.firstCardX;
    cards.clear();
    for (int style = 1; style <= kStyles; ++style) {
        const std::string file = stylefile(set.card, style);
        pieces::Piece piece = pieces::at(kCard, {x, winsize.height * set.cardY});
        // The piece only borrows this text, so the string must stay alive until the card has been
        // added.
        piece.image = file.c_str();
        // The tag is the only link from a card to its style; choose reads it back.
        piece.tag = style;
        eng::Sprite* card = pieces::add(*content, piece, winsize);
        cards.push_back(card);
        x += card->getContentSize().width + kStrip.cardGap;
    }
}

void HairChangeScene::ShowAd() {
    showChartBoostInterstital(kAdPlacement);
}

// ---- touches ----

std::vector<eng::Sprite*> HairChangeScene::cardsat(eng::Vec2 p) const {
    std::vector<eng::Sprite*> found;
    if (!scrollview->isVisible()) return found;
    // Converting through the container takes the scroll offset into account, so cards are found
    // where they currently appear. A hidden strip yields no cards.
    const eng::Vec2 inContent = scrollview->getContainer()->convertToNodeSpace(p);
    for (eng::Sprite* card : cards) {
        if (card->getBoundingBox().containsPoint(inContent)) found.push_back(card);
    }
    return found;
}

void HairChangeScene::touchBegan(eng::Vec2 p) {
    // A touch that starts a scroll chooses the card under it as well.
    for (eng::Sprite* card : cardsat(p)) choose(card);
    if (hit(nextbtn, p)) tapnext();
}

void HairChangeScene::touchEnded(eng::Vec2 p) {
    // A card left by a scroll stays grown.
    for (eng::Sprite* card : cardsat(p))
        card->runAction(eng::ScaleTo::create(kCardScale.shrinkTime, kCardScale.released));
}

void HairChangeScene::choose(eng::Sprite* card) {
    createhair(card->getTag());
    card->runAction(eng::ScaleTo::create(kCardScale.growTime, kCardScale.touched));
    nextbtn->setVisible(true);
}

// Puts the style on the figure at full opacity, at the place set for this patient.
void HairChangeScene::createhair(int style) {
    const StyleSet& set = styleset();
    character->sethair(stylefile(set.hair, style), ofWindow(set.chosenAt), kOpaque);
    play(sounds::kSparkle);
}

void HairChangeScene::tapnext() {
    eng::log("hair style: next, on to the closing screen");
    play(sounds::kNextClick);
    // The closing screen takes the figure; it must arrive detached, its actions stopped.
    removeChild(character);
    replaceWith(ScreenId::Last);
}

void HairChangeScene::onBackKey() {
    eng::log("hair style: back key, back to the capsule maze");
    const StyleSet& set = styleset();
    // Opacity 0 keeps this hair unseen: style 1 for the first set, style 11 for the second.
    character->sethair(stylefile(set.hair, set.backStyle), ofWindow(set.backAt), 0);
    replaceWith(ScreenId::Capsule);
}

}  // namespace plumbrix
