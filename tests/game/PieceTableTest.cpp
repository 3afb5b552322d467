/*
 * Checks the table-driven building of scene nodes, partly while compiling and partly at run time.
 * A table of rows says how each node is made, placed and dressed, and a parallel table of bindings
 * says which member of a holder receives it. The static assertions show which pairs of tables are
 * accepted or refused. The tests then build the accepted ones under a layer and compare the nodes,
 * the filled members and the order of work with the rows. The small enums, holders and tables
 * exist only as material for these checks.
 */
#include "app/PieceTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {
namespace {

using pieces::Place;
using pieces::Row;
using pieces::Source;

// Count comes last and gives the number of rows, so a new entry has to go before it and needs both
// a row and a binding.
enum class Bit { Board, Pin, Dot, Count };

struct Holder {
    eng::Sprite* board = nullptr;
    eng::Sprite* pin = nullptr;
};

// Rows stand in enum order, and a parent comes before its child. The pin sets nearly every look
// field to an unusual value, so a field that is not applied shows up in the test.
constexpr std::array<Row<Bit>, int(Bit::Count)> kBits{{
    {.id = Bit::Board,
     .source = Source::Blank,
     .blank = {100, 40},
     .place = Place::OnFloor,
     .at = {0.5f, 0}},
    {.id = Bit::Pin,
     .source = Source::Blank,
     .blank = {10, 10},
     .parent = Bit::Board,
     .z = 3,
     .place = Place::OfParent,
     .at = {0.25f, 1.0f},
     .look = {.visible = false, .opacity = 9, .scale = 2, .rotation = 30},
     .tag = 7},
    {.id = Bit::Dot,
     .source = Source::Blank,
     .blank = {4, 4},
     .place = Place::Points,
     .at = {1, 2},
     .look = {.flipX = true, .color = {0, 0, 0}},
     .anchor = {0, 1}},
}};
// One entry per row, in the same order. A row without a member still needs its entry, which is
// what unbound supplies for the dot.
constexpr std::array<pieces::Binding<Holder, Bit>, int(Bit::Count)> kMembers{{
    pieces::bind<&Holder::board>(Bit::Board),
    pieces::bind<&Holder::pin>(Bit::Pin),
    pieces::unbound<Holder>(Bit::Dot),
}};
static_assert(pieces::checked(kBits, kMembers));

// What the compile-time check refuses, shown on tables that would otherwise compile.
constexpr std::array<pieces::Binding<Holder, Bit>, int(Bit::Count)> kSwapped{{
    pieces::bind<&Holder::board>(Bit::Board),
    pieces::unbound<Holder>(Bit::Dot),
    pieces::bind<&Holder::pin>(Bit::Pin),
}};
// The second and third bindings have changed places: each member type would fit, but the binding
// at index 1 names Dot while the row there is Pin.
static_assert(!pieces::checked(kBits, kSwapped), "a binding off its row");

struct Emitters {
    eng::ParticleSystem* sparks = nullptr;
};
enum class One { Sparks, Count };
// A row read from a file makes a sprite, which a particle system pointer cannot hold. The ids
// agree, so the type is the only thing left to refuse.
constexpr std::array<Row<One>, 1> kSpriteRow{{{.id = One::Sparks, .source = Source::File}}};
constexpr std::array<pieces::Binding<Emitters, One>, 1> kEmitterMember{
    {pieces::bind<&Emitters::sparks>(One::Sparks)}};
static_assert(!pieces::checked(kSpriteRow, kEmitterMember), "an emitter member on a sprite row");

// The board names the pin as its parent, but the pin is a later row and would not exist yet when
// the board is added.
constexpr std::array<Row<Bit>, int(Bit::Count)> kChildFirst{{
    {.id = Bit::Board, .parent = Bit::Pin},
    {.id = Bit::Pin},
    {.id = Bit::Dot},
}};
static_assert(!pieces::ordered(kChildFirst), "a parent built after its child");

TEST(PieceTable, BuildsEveryRowUnderItsParentAndKeepsTheBoundMembers) {
    test::Harness harness({.launch = false});
    auto* layer = eng::Layer::create();
    Holder holder;
    // The returned nodes are in row order, which is the only way to reach the dot, as it has no
    // member.
    auto built = pieces::build(holder, *layer, kBits, kMembers, {640, 960});

    ASSERT_EQ(holder.board, built[0]);
    ASSERT_EQ(holder.pin, built[1]);
    EXPECT_EQ(holder.board->getParent(), layer);
    EXPECT_EQ(holder.pin->getParent(), holder.board);
    EXPECT_EQ(built[2]->getParent(), layer);

    // On the floor means half the window's width across and half the node's own height up: 0.5 *
    // 640 = 320 and 40 / 2 = 20. The pin is placed within the board's 100 by 40: 0.25 * 100 = 25
    // and 1.0 * 40 = 40.
    EXPECT_EQ(holder.board->getPosition(), eng::Vec2(320, 20));
    EXPECT_EQ(holder.pin->getPosition(), eng::Vec2(25, 40));
    EXPECT_EQ(holder.pin->getZOrder(), 3);
    EXPECT_FALSE(holder.pin->isVisible());
    EXPECT_EQ(holder.pin->getOpacity(), 9);
    EXPECT_EQ(holder.pin->getScaleX(), 2);
    EXPECT_EQ(holder.pin->getRotation(), 30);
    EXPECT_EQ(holder.pin->getTag(), 7);
    EXPECT_EQ(built[2]->getPosition(), eng::Vec2(1, 2));
    EXPECT_EQ(built[2]->getAnchorPoint(), eng::Vec2(0, 1));
    auto* dot = static_cast<eng::Sprite*>(built[2]);
    EXPECT_TRUE(dot->isFlipX());
    EXPECT_EQ(dot->getColor(), (eng::Color3B{0, 0, 0}));
    // The board's row gives no colour, so it must keep the default, unlike the black dot.
    EXPECT_EQ(holder.board->getColor(), eng::Color3B{});
}

TEST(PieceTable, WorkAfterARowRunsOnceItIsAddedAndBeforeTheNextRowIsBuilt) {
    test::Harness harness({.launch = false});
    auto* layer = eng::Layer::create();
    Holder holder;
    struct Seen {
        Bit bit;
        bool added;
        std::size_t nodes;  // built so far, under the layer and the board
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    auto after = [&](Bit bit, eng::Node& node) {
        // The guard covers a callback that runs before the board member is filled; without it the
        // count would go through a null pointer.
        const std::size_t onBoard = holder.board ? holder.board->getChildren().size() : 0;
        seen.push_back({bit, node.getParent() != nullptr, layer->getChildren().size() + onBoard});
        // The bound member is already set when the callback runs, so work done after a row may use
        // the holder instead of the node it is passed.
        if (bit == Bit::Pin) {
            EXPECT_EQ(holder.pin, &node);
        }
    };
    // The empty braces stand where other tests pass the function that hands over given nodes; this
    // table has no such row. The expected counts are 1 for the board on the layer, 2 with the pin
    // on the board, and 3 with the dot on the layer.
    pieces::build(holder, *layer, kBits, kMembers, {640, 960}, 1, {}, after);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{Bit::Board, true, 1}, {Bit::Pin, true, 2}, {Bit::Dot, true, 3}}));
}

TEST(PieceTable, ALonePieceOrOneRowAloneIsMadeDressedAndAdded) {
    test::Harness harness({.launch = false});
    auto* layer = eng::Layer::create();
    layer->setContentSize({640, 960});
    constexpr pieces::Piece kButton{
        .source = Source::Given, .z = 2, .place = Place::Points, .at = {3, 4}, .tag = 5};
    auto* given = eng::Sprite::create();
    // A given node comes back as the same pointer, so the caller can create, add and keep it in
    // one expression.
    EXPECT_EQ(pieces::add(*layer, given, kButton, {640, 960}), given);
    EXPECT_EQ(given->getParent(), layer);
    EXPECT_EQ(given->getPosition(), eng::Vec2(3, 4));
    EXPECT_EQ(given->getZOrder(), 2);
    EXPECT_EQ(given->getTag(), 5);
    // One of a list: the same piece at another point.
    auto* next =
        pieces::add(*layer, eng::Sprite::create(), pieces::at(kButton, {7, 8}), {640, 960});
    // Only the point differs in the copy; the tag and the other settings come from the original
    // piece, which is constant and stays as it was.
    EXPECT_EQ(next->getPosition(), eng::Vec2(7, 8));
    EXPECT_EQ(next->getTag(), 5);

    // A row of a table on its own, with the second patient's image where it has one.
    constexpr Row<Bit> kPictured{
        .id = Bit::Dot, .image = "selection/1.png", .image2 = "selection/2.png", .z = 1};
    // The last argument picks the patient. With 2 the row's second image is used, and leaving it
    // out, as below, gives the first.
    eng::Sprite* second = pieces::add(*layer, kPictured, {640, 960}, 2);
    EXPECT_EQ(second->imageName(), "selection/2.png");
    EXPECT_EQ(second->getPosition(), eng::Vec2(0, 0));
    EXPECT_EQ(pieces::add(*layer, kPictured, {640, 960})->imageName(), "selection/1.png");
}

TEST(PieceTable, PlacesReadAsTheirNamesSay) {
    const eng::Size own{40, 60}, parent{200, 100}, win{640, 960};
    struct Case {
        Place place;
        eng::Vec2 at;
        eng::Vec2 expected;
    };
    // Worked for a node of 40 by 60. Edge places move by half its size: 640 - 20 = 620 at the
    // right, -30 below the window. The top corners sit a whole height down, 960 - 60 = 900.
    // AboveFloor multiplies the own height by a fraction and RaisedOneIn divides it, so 1/6 and 6
    // both give 10.
    const Case cases[] = {
        {Place::Window, {0.5f, 0.25f}, {320, 240}},
        {Place::Points, {7, 9}, {7, 9}},
        {Place::OfParent, {0.5f, 0.5f}, {100, 50}},
        {Place::OnFloor, {0.25f, 0}, {160, 30}},
        {Place::AboveFloor, {0.25f, 1.0f / 6}, {160, 10}},
        {Place::BelowWindow, {0.5f, 0}, {320, -30}},
        {Place::LeftOfWindow, {0, 0.5f}, {-20, 480}},
        {Place::RightEdge, {0, 0.5f}, {620, 480}},
        {Place::TopLeft, {}, {20, 900}},
        {Place::TopRight, {}, {620, 900}},
        {Place::RaisedOneIn, {0.25f, 6}, {160, 10}},
    };
    for (const Case& c : cases) {
        eng::Vec2 at = pieces::position(c.place, c.at, own, parent, win);
        // Compared with a small float tolerance, since some rows use fractions that have no exact
        // binary form.
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << int(c.place);
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << int(c.place);
    }
}

// A division, not a product by a rounded sixth: the float the row names is the one it gets.
static_assert(200.0f / 6 != 200.0f * (1.0f / 6), "the two differ in the last bit");
TEST(PieceTable, RaisedOneInDividesTheOwnHeight) {
    // Uses exact equality, because the tolerant comparison above would also accept the product
    // that differs in the last bit.
    EXPECT_EQ(pieces::position(Place::RaisedOneIn, {0.5f, 6}, {40, 200}, {}, {640, 960}),
              eng::Vec2(320, 200.0f / 6));
}

TEST(PieceTable, AGivenNodeKeepsWhatItHadWhereTheRowSaysNothing) {
    test::Harness harness({.launch = false});
    enum class G { Figure, Count };
    // Kept leaves the position alone, and the row has no look or tag, so building should change
    // nothing but the parent and the z order.
    constexpr std::array<Row<G>, 1> rows{
        {{.id = G::Figure, .source = Source::Given, .z = 4, .place = Place::Kept}}};
    constexpr std::array<pieces::Binding<Holder, G>, 1> none{{pieces::unbound<Holder>(G::Figure)}};
    auto* layer = eng::Layer::create();
    auto* figure = eng::Sprite::create();
    figure->setPosition({5, 6});
    figure->setScale(0.5f);
    figure->setOpacity(100);
    Holder holder;
    // The function is called for the given row and supplies its node. It captures the figure by
    // reference, which is fine as it is used only during the build.
    pieces::build(holder, *layer, rows, none, {640, 960}, 1, [&](G) { return figure; });
    EXPECT_EQ(figure->getParent(), layer);
    EXPECT_EQ(figure->getZOrder(), 4);
    EXPECT_EQ(figure->getPosition(), eng::Vec2(5, 6));
    EXPECT_EQ(figure->getScaleX(), 0.5f);
    EXPECT_EQ(figure->getOpacity(), 100);
}

// An area is a plain node (no picture to draw or aim at), centred like every other row;
// rows bind to the elements of an array member as they do to single members.
enum class Hit { Bar, Zone, Count };
// Holds plain node pointers, because an area is not a sprite.
struct Areas {
    std::array<eng::Node*, 2> hits{};
};
constexpr std::array<Row<Hit>, int(Hit::Count)> kHits{{
    {.id = Hit::Bar,
     .source = Source::Area,
     .blank = {270, 30},
     .z = 3,
     .place = Place::Points,
     .at = {122, 730},
     .look = {.visible = false, .rotation = -37}},
    {.id = Hit::Zone,
     .source = Source::Area,
     .blank = {80, 130},
     .place = Place::Points,
     .at = {9, 9}},
}};
// The elements are crossed, bar to 1 and zone to 0, so that the test can tell row order from
// element order.
constexpr std::array<pieces::Binding<Areas, Hit>, int(Hit::Count)> kHitMembers{{
    pieces::bind<&Areas::hits, 1>(Hit::Bar),
    pieces::bind<&Areas::hits, 0>(Hit::Zone),
}};
static_assert(pieces::checked(kHits, kHitMembers));

struct SpriteAreas {
    std::array<eng::Sprite*, 2> hits{};
};
// The bindings match their rows in order, which leaves the sprite pointer type as the only reason
// for refusal.
constexpr std::array<pieces::Binding<SpriteAreas, Hit>, int(Hit::Count)> kSpriteOnArea{{
    pieces::bind<&SpriteAreas::hits, 0>(Hit::Bar),
    pieces::bind<&SpriteAreas::hits, 1>(Hit::Zone),
}};
static_assert(!pieces::checked(kHits, kSpriteOnArea), "a sprite member on an area row");

TEST(PieceTable, AnAreaIsAPlainCentredNodeOfItsSizeAndFillsItsArrayElement) {
    test::Harness harness({.launch = false});
    auto* layer = eng::Layer::create();
    Areas areas;
    pieces::build(areas, *layer, kHits, kHitMembers, {640, 960});
    eng::Node* bar = areas.hits[1];
    ASSERT_NE(bar, nullptr);
    // A failed cast proves that the node is not a sprite, which the size and position checks could
    // not show.
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(bar), nullptr);
    EXPECT_EQ(bar->getContentSize(), eng::Size(270, 30));
    EXPECT_EQ(bar->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_EQ(bar->getPosition(), eng::Vec2(122, 730));
    EXPECT_EQ(bar->getRotation(), -37);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(areas.hits[0]->getContentSize(), eng::Size(80, 130));
    // Built in row order: the bar first, whatever element it fills.
    EXPECT_EQ(layer->getChildren(), (std::vector<eng::Node*>{bar, areas.hits[0]}));

    const pieces::Piece lone{.source = Source::Area, .blank = {4, 6}, .place = Place::Points};
    eng::Node* area = pieces::addNode(*layer, lone, {640, 960});
    EXPECT_EQ(area->getParent(), layer);
    EXPECT_EQ(area->getBoundingBox().size, eng::Size(4, 6));
    // With no point given the node stands at the origin, and centring puts the corner of its 4 by
    // 6 box at -4 / 2 = -2 and -6 / 2 = -3.
    EXPECT_EQ(area->getBoundingBox().origin, eng::Vec2(-2, -3));
}

// Lists, nodes kept inside a member's own state, and one tag for a whole table.
struct Tool {
    // The field that the nested binding fills; the rest of the struct is the owner's own state and
    // has no row.
    eng::Sprite* node = nullptr;
    bool held = false;
};
struct Tray {
    Tool pin;
    std::vector<eng::Sprite*> dots;
    eng::Node* figure = nullptr;
};
enum class Part { Figure, Pin, Dot1, Dot2, Count };
// The outer call puts tag 0 on the rows that set none. The pin keeps its 5, and the given figure
// stays untagged so that its own tag is not overwritten.
constexpr std::array<Row<Part>, int(Part::Count)> kTrayRows = pieces::tagged(
    std::array<Row<Part>, int(Part::Count)>{{
        {.id = Part::Figure, .source = Source::Given, .place = Place::Kept},
        {.id = Part::Pin, .source = Source::Blank, .blank = {10, 10}, .tag = 5},
        {.id = Part::Dot1, .source = Source::Blank, .blank = {4, 4}, .place = Place::Points},
        {.id = Part::Dot2, .source = Source::Blank, .blank = {4, 4}, .place = Place::Points},
    }},
    0);
// Both dots name the same list, so each build step appends to it instead of replacing what is
// there.
constexpr std::array<pieces::Binding<Tray, Part>, int(Part::Count)> kTrayMembers{{
    pieces::bind<&Tray::figure>(Part::Figure),
    pieces::bindIn<&Tray::pin, &Tool::node>(Part::Pin),
    pieces::collect<&Tray::dots>(Part::Dot1),
    pieces::collect<&Tray::dots>(Part::Dot2),
}};
static_assert(pieces::checked(kTrayRows, kTrayMembers));
static_assert(kTrayRows[0].tag == pieces::kNoTag && kTrayRows[1].tag == 5 &&
                  kTrayRows[2].tag == 0 && kTrayRows[3].tag == 0,
              "the tag goes on made rows that set none");

struct Emitter {
    std::vector<eng::ParticleSystem*> sparks;
};
// The check looks at the element type of a list just as it does at a single pointer.
constexpr std::array<pieces::Binding<Emitter, One>, 1> kSparkList{
    {pieces::collect<&Emitter::sparks>(One::Sparks)}};
static_assert(!pieces::checked(kSpriteRow, kSparkList), "a list of emitters on a sprite row");

TEST(PieceTable, ListsFillInBuildingOrderAndNestedMembersAreKept) {
    test::Harness harness({.launch = false});
    auto* layer = eng::Layer::create();
    auto* figure = eng::Layer::create();
    // A tag other than the table's 0, so an overwritten one would be noticed.
    figure->setTag(9);
    Tray tray;
    auto built = pieces::build(tray, *layer, kTrayRows, kTrayMembers, {640, 960}, 1,
                               [&](Part) { return figure; });
    EXPECT_EQ(tray.figure, figure);
    EXPECT_EQ(figure->getTag(), 9);
    ASSERT_EQ(tray.pin.node, built[1]);
    EXPECT_EQ(tray.pin.node->getTag(), 5);
    // Compares order as well as content: the first dot's row must come first in the list.
    EXPECT_EQ(tray.dots, (std::vector<eng::Sprite*>{static_cast<eng::Sprite*>(built[2]),
                                                    static_cast<eng::Sprite*>(built[3])}));
    for (eng::Sprite* dot : tray.dots) EXPECT_EQ(dot->getTag(), 0);
}

}  // namespace
}  // namespace plumbrix
