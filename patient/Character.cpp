/*
 * Builds a patient as one node with sprites for the body, faces, hair, wounds and lice, and plays
 * the patient's moods, blinking and zoom. Building first scales the layout's points to the window,
 * then turns each table row into one sprite or a numbered series, which a binding table files into
 * the matching member. Rows, bindings and point lists are checked against each other at compile
 * time, so a new row has to be carried through them. One shared figure is made on first request,
 * moves from layer to layer and lasts until destroyView.
 */
#include "patient/Character.h"

#include <cmath>
#include <numbers>

#include "app/Numbered.h"
#include "app/PieceTable.h"
#include "app/Screen.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "patient/CharacterLayout.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

using layout::Row;

// A counted reference: it keeps the figure alive while it has no parent between two screens.
eng::RefPtr<Character> Character::INSTANCE;

namespace {

// Turns window fractions into points, keeping their order: (0.5, 0.25) in a window of 800 by 600
// becomes (400, 150).
template <std::size_t N>
std::vector<eng::Vec2> scaled(const std::array<eng::Vec2, N>& fractions, eng::Size size) {
    std::vector<eng::Vec2> points;
    for (eng::Vec2 f : fractions) points.emplace_back(f.x * size.width, f.y * size.height);
    return points;
}

float degrees(float radians) {
    return radians * 180.0f / std::numbers::pi_v<float>;
}

// Where each row's items are kept, one line per row: a row added without its line, or a line
// off its row, fails the build.
constexpr std::array<pieces::Binding<Character, Row>, int(Row::Count)> kMembers{{
    pieces::bind<&Character::body>(Row::Body),
    pieces::bind<&Character::cryface>(Row::CryFace),
    pieces::bind<&Character::smileface>(Row::SmileFace),
    pieces::bind<&Character::simpleface>(Row::SimpleFace),
    pieces::bind<&Character::eyes>(Row::Eyes),
    pieces::bind<&Character::sadeyes>(Row::SadEyes),
    pieces::bind<&Character::eyelids>(Row::Eyelids),
    pieces::bind<&Character::hair>(Row::Hair),
    pieces::collect<&Character::eraserhair>(Row::EraserHair),
    pieces::collect<&Character::scissorhair>(Row::ScissorHair),
    pieces::bind<&Character::bigwound>(Row::BigWound),
    pieces::collect<&Character::dandruff>(Row::Dandruff),
    pieces::collect<&Character::pus>(Row::PusSmall),
    pieces::collect<&Character::pus>(Row::PusLarge),
    pieces::collect<&Character::blisters>(Row::Blisters),
    pieces::collect<&Character::blisters>(Row::FourthBlister),
    pieces::collect<&Character::markerdots>(Row::MarkerDots),
    pieces::collect<&Character::wounds>(Row::Wounds),
    pieces::collect<&Character::bandigepieces>(Row::BandigePieces),
    pieces::collect<&Character::hairdots>(Row::HairDots),
    pieces::collect<&Character::oilpieces>(Row::OilPieces),
    pieces::collect<&Character::lice>(Row::Lice),
    pieces::bind<&Character::plantedhair>(Row::PlantedHair),
}};
// Both patients are built through the same bindings, so both sets of rows must fit them.
static_assert(pieces::checked(layout::kRows.p1, kMembers) &&
              pieces::checked(layout::kRows.p2, kMembers));

/// The items of a list row: how many, on which of the figure's point lists from which point.
struct ListRow {
    Row row;
    int count;
    std::vector<eng::Vec2> Character::*points;  ///< none: each on a random head point (lice)
    int first = 0;
};
// The small and large pus share one list of points: the small take indices 0 to 2, the large start
// at 3. The fourth blister has no entry because it is a single item placed by its own row, though
// it is kept with the other blisters.
constexpr std::array kLists{
    ListRow{Row::EraserHair, 6, &Character::eraserhairpoints},
    ListRow{Row::ScissorHair, 4, &Character::scissorhairpoints},
    ListRow{Row::Dandruff, 3, &Character::dandruffpoints},
    ListRow{Row::PusSmall, 3, &Character::puspoints},
    ListRow{Row::PusLarge, 3, &Character::puspoints, 3},
    ListRow{Row::Blisters, 3, &Character::blisterpoints},
    ListRow{Row::MarkerDots, 5, &Character::markerpoints},
    ListRow{Row::Wounds, 4, &Character::woundpoints},
    ListRow{Row::BandigePieces, 8, &Character::strippoints},
    ListRow{Row::HairDots, 4, &Character::hairdotpoints},
    ListRow{Row::OilPieces, 4, &Character::oilpoints},
    ListRow{Row::Lice, 3, nullptr},
};

// Null marks a row that makes a single sprite at the position in its own table line.
constexpr const ListRow* listfor(Row row) {
    for (const ListRow& list : kLists)
        if (list.row == row) return &list;
    return nullptr;
}

// Every row placed at Points has one list, and no other row has any.
constexpr bool listsmatch(const layout::Rows& rows) {
    for (const pieces::Row<Row>& row : rows) {
        int lists = 0;
        for (const ListRow& list : kLists) lists += list.row == row.id ? 1 : 0;
        // Comparing the count, not just its presence, also rejects a row listed twice: that gives
        // 2 where 1 is expected.
        if (lists != (row.place == pieces::Place::Points ? 1 : 0)) return false;
    }
    return true;
}
static_assert(listsmatch(layout::kRows.p1) && listsmatch(layout::kRows.p2));

// `n` counts from 1, so the second large pus takes index 3 + 2 - 1 = 4. The index is not checked:
// first + count must not exceed the list's length.
eng::Vec2 itempoint(Character& figure, const ListRow& list, int n) {
    if (!list.points) return figure.GetrandomGermPosition();
    return (figure.*list.points)[std::size_t(list.first + n - 1)];
}

}  // namespace

// The figure is returned autoreleased, so a caller that wants to keep it must take a reference, as
// getInstance does.
Character* Character::create(int patient) {
    auto* figure = new Character();
    figure->autorelease();
    figure->build(patient);
    return figure;
}

Character* Character::getInstance() {
    // The selected patient is read only when there is no figure yet. A later change of selection
    // shows only after destroyView has dropped the old one.
    if (!INSTANCE) INSTANCE.reset(create(SelectionScene::characterselected));
    return INSTANCE.get();
}

// Takes the figure off its layer so that it can be added to another. Passing false asks for no
// cleanup, so that running actions such as the blinking carry over; INSTANCE holds the figure
// meanwhile.
Character* Character::detached() {
    Character* figure = getInstance();
    if (eng::Node* layer = figure->getParent()) layer->removeChild(figure, false);
    return figure;
}

void Character::destroyView() {
    if (!INSTANCE) return;
    // A figure still on a layer is taken off first, so that layer never holds a dead node.
    if (INSTANCE->getParent()) INSTANCE->removeFromParent(true);
    // The lice's wander callbacks hold a bare pointer to the figure, so the children are cleared,
    // with cleanup, before the last reference goes.
    INSTANCE->removeAllChildren(true);
    INSTANCE.reset();
}

// The order matters: the points are scaled by `winsize`, the rows take their places from the
// points, and the strips must exist before they can be narrowed.
void Character::build(int patient) {
    winsize = eng::Director::get().getWinSize();
    makepoints(patient);
    for (std::size_t i = 0; i < layout::kRows.of(patient).size(); ++i) buildrow(i, patient);
    hidebandige();  // the strips start with no width
}

void Character::makepoints(int patient) {
    eraserhairpoints = scaled(layout::kEraserHairPoints, winsize);
    scissorhairpoints = scaled(layout::kScissorHairPoints.of(patient), winsize);
    dandruffpoints = scaled(layout::kDandruffPoints, winsize);
    puspoints = scaled(layout::kPusPoints, winsize);
    blisterpoints = scaled(layout::kBlisterPoints, winsize);
    markerpoints = scaled(layout::kMarkerPoints, winsize);
    woundpoints = scaled(layout::kWoundPoints, winsize);
    hairdotpoints = scaled(layout::kHairDotPoints, winsize);
    oilpoints = scaled(layout::kOilPoints, winsize);
    // The left inset is a fraction of the window and is scaled with it, while the raise is added
    // afterwards in points. Unlike the lists above, this one is appended to, so a second call
    // would double it.
    for (const layout::Strip& strip : layout::kBandageStrips)
        strippoints.emplace_back((strip.a - layout::kStripLeftInset) * winsize.width,
                                 strip.b * winsize.height + layout::kStripRaise);
}

// The index serves three ways: as the place in the patient's table, as the Row value and as the
// place in kMembers. Their shared order is what keeps a sprite in its right member.
void Character::buildrow(std::size_t index, int patient) {
    const pieces::Spec row = pieces::specOf(layout::kRows.of(patient)[index], patient);
    const ListRow* list = listfor(Row(index));
    for (int n = 1; n <= (list ? list->count : 1); ++n) {
        // The string must stay alive through addSprite, because the spec holds only a pointer to
        // its characters.
        const std::string image = numbered(row.image, n);
        pieces::Spec item = row;
        item.image = image.c_str();
        if (list) item.at = itempoint(*this, *list, n);
        // A series gets consecutive tags: from a base of 1, the third item has tag 3. Rows without
        // a tag are left alone, or the marker value itself would be counted up.
        if (item.tag != pieces::kNoTag) item.tag += n - 1;
        eng::Sprite* sprite = pieces::addSprite(*this, item, winsize);
        if (list && !list->points) startlouse(sprite);  // wandering from the start
        // Collected rows add to their list in row order, so `pus` holds the three small ones
        // before the three large.
        kMembers[index].store(*this, sprite);
    }
}

// Starts two actions side by side: a pulse in scale and a first move, after which MoveGerms keeps
// the louse going.
void Character::startlouse(eng::Sprite* louse) {
    const layout::Lice& l = layout::kLice;
    louse->runAction(pulse(l.pulseHalf, l.pulseScale, l.pulseHalf, l.scale));
    const eng::Vec2 target = GetrandomGermPosition();
    const float duration = eng::Random::uniform() * l.wanderMax;
    louse->runAction(eng::Sequence::create(
        {eng::MoveTo::create(duration, target),
         eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));
}

eng::Vec2 Character::window(eng::Vec2 fraction) const {
    return {fraction.x * winsize.width, fraction.y * winsize.height};
}

// Draws a point in the head's rectangle: 0 gives the lower bound of an axis, 0.5 the middle. A
// straight move between two such points stays inside, so the lice never leave it. It needs
// `winsize` to be set.
eng::Vec2 Character::GetrandomGermPosition() {
    const float r1 = eng::Random::uniform();
    const float r2 = eng::Random::uniform();
    const float w = winsize.width, h = winsize.height;
    return {layout::kHeadMinX * w + r1 * (layout::kHeadMaxX * w - layout::kHeadMinX * w),
            layout::kHeadMinY * h + r2 * (layout::kHeadMaxY * h - layout::kHeadMinY * h)};
}

// One step of an endless chain: turn, move, call itself. It runs until the louse's actions are
// stopped.
void Character::MoveGerms(eng::Node* node) {
    const eng::Vec2 target = GetrandomGermPosition();
    const eng::Vec2 d = node->getPosition() - target;
    // x first: 0 degrees when the target is straight below, growing clockwise.
    const float angle = degrees(std::atan2(d.x, d.y));
    const float duration = eng::Random::uniform() * layout::kLice.wanderMax;
    node->runAction(eng::Sequence::create(
        {eng::RotateTo::create(layout::kLice.turn, angle), eng::MoveTo::create(duration, target),
         eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

void Character::blinkeyes() {
    const layout::Blink& b = layout::kBlink;
    // The cycle ends with the lids clear again, so each repeat starts from open eyes.
    eyelids->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::DelayTime::create(b.wait), eng::FadeIn::create(b.close),
                               eng::DelayTime::create(b.hold), eng::FadeOut::create(b.open)})));
}

namespace {

// Fades `node` out, holds, fades it back in (or the other way round when `in` is set).
eng::Action* moodswing(bool in, float hold) {
    const float fade = layout::kMood.fade;
    // The cast gives both branches of the conditional one common type; the two fades are different
    // classes.
    eng::FiniteTimeAction* first =
        in ? static_cast<eng::FiniteTimeAction*>(eng::FadeIn::create(fade))
           : eng::FadeOut::create(fade);
    eng::FiniteTimeAction* last =
        in ? static_cast<eng::FiniteTimeAction*>(eng::FadeOut::create(fade))
           : eng::FadeIn::create(fade);
    return eng::Sequence::create({first, eng::DelayTime::create(hold), last});
}

}  // namespace

// Both faces use the same fade and hold, so the plain one returns just as the smile goes.
// Different times would leave two faces or none in between.
void Character::behappy() {
    simpleface->runAction(moodswing(false, layout::kMood.happyHold));
    smileface->runAction(moodswing(true, layout::kMood.happyHold));
}

// Eyes and face change together, so the four swings share one hold.
void Character::besad() {
    const float hold = layout::kMood.sadHold;
    simpleface->runAction(moodswing(false, hold));
    cryface->runAction(moodswing(true, hold));
    eyes->runAction(moodswing(false, hold));
    sadeyes->runAction(moodswing(true, hold));
}

// Plays sounds only; no sprite is changed here.
void Character::openmouthandeyes() {
    if (SelectionScene::characterselected == 1) {
        play(layout::kManCry);
        return;
    }
    play(layout::kGirlScream);
    // The draw becomes 0 to 99, then 1 to 6, and the extra cry plays for 1 and 4. A draw of 0.75
    // gives 75 % 6 + 1 = 4 and plays; 0.5 gives 3 and does not. That is 34 of the 100 values.
    const int k = static_cast<int>(eng::Random::uniform() * 100) % 6 + 1;
    if (k % 3 == 1) play(layout::kItHurts);
}

void Character::characterzoomin() {
    const layout::Zoom& z = layout::kZoom;
    // Scale and position change over the same time; the target is stored as a window fraction and
    // converted here.
    runAction(eng::Spawn::create({eng::ScaleTo::create(z.duration, z.scale),
                                  eng::MoveTo::create(z.duration, window(z.position))}));
}

void Character::arrive() {
    characterzoomin();
    blinkeyes();
}

// The lice turn transparent but stay in the list and keep crawling.
void Character::hidelice() {
    for (eng::Sprite* louse : lice) louse->setOpacity(0);
}

void Character::hidehairdots() {
    for (eng::Sprite* dot : hairdots) dot->setOpacity(0);
}

void Character::hidemarkerdots() {
    for (eng::Sprite* dot : markerdots) dot->setOpacity(0);
}

void Character::hidebandige() {
    // Only the width goes to 0, so a strip can be unrolled later by raising its x scale.
    for (eng::Sprite* strip : bandigepieces) strip->setScaleX(0);
}

// Swaps the hair picture, with `position` in points and not in window fractions. The old sprite is
// removed only if it is still on this figure, and pointers to it should not be used afterwards.
// The figure owns the sprite returned.
eng::Sprite* Character::sethair(const std::string& file, eng::Vec2 position, uint8_t opacity) {
    if (hair && hair->getParent() == this) removeChild(hair, true);
    hair = eng::Sprite::create(file);
    hair->setPosition(position);
    addChild(hair, 0);
    hair->setOpacity(opacity);
    return hair;
}

}  // namespace plumbrix
