#pragma once
// One way to turn a screen's layout table into nodes.
//
// A screen lists its pieces as rows of a `constexpr std::array<pieces::Row<Id>, Id::Count>`,
// in building order, one row per value of its piece enum `Id` (which ends in `Count`; a
// parent of `Id::Count` is the screen's own layer). Its members are bound to rows by a second
// table of the same length, checked at compile time:
//
//   constexpr std::array<pieces::Binding<CureScene, Part>, int(Part::Count)> kMembers{{
//       pieces::bind<&CureScene::background>(Part::Background),
//       pieces::unbound<CureScene>(Part::Figure),
//       ...
//   }};
//   static_assert(pieces::checked(kParts, kMembers));
//
// `checked` fails the build when a row or a binding is out of order, when a parent comes
// after its child, or when a member's type cannot hold what its row makes (a sprite member
// on a particle row). A row that is inserted without its binding shifts every later binding
// off its row, which the order check catches.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {
class Node;
class Sprite;
class ParticleSystem;
}  // namespace eng

namespace plumbrix::pieces {

/// What a row makes.
enum class Source : uint8_t {
    File,       ///< a sprite of an image file
    Frame,      ///< a sprite of a named frame; its sheet is loaded first
    Blank,      ///< an untextured rectangle of `blank` size, used for its position or box
    Particles,  ///< an emitter from a particle description file
    Given,      ///< a node the screen makes itself (the figure, a smoke emitter, a label)
    Area,       ///< a plain node of `blank` size, centred: a hit area that draws nothing
};

/// Where `at` puts a node: one vocabulary for every screen. "Own" is the node's unscaled
/// content size; W and H are the window's, or the parent's where a place says so.
enum class Place : uint8_t {
    Window,        ///< (a W, b H)
    Points,        ///< (a, b) design points, as they stand
    OfParent,      ///< (a, b) of the parent's own size
    OnFloor,       ///< x a W, y half its own height: standing on the bottom edge
    AboveFloor,    ///< x a W, y b of its own height (b 1: its foot one own height up)
    BelowWindow,   ///< x a W, y minus half its own height: just off screen below
    LeftOfWindow,  ///< x minus half its own width: just off screen left; y b H
    Kept,          ///< where it is (a given node that brings its own place)
    RightEdge,     ///< x W minus half its own width: against the right edge; y b H
    TopLeft,       ///< x half its own width, y H minus its own height
    TopRight,      ///< x W minus half its own width, y H minus its own height
    RaisedOneIn,   ///< x a W, y its own height divided by b (b 6: a sixth of it up)
};

/// How a node looks once built. A field at its default is left as the node has it, so a
/// given node (the figure) keeps what earlier screens did to it.
struct Look {
    bool visible = true;
    uint8_t opacity = 255;
    float scale = 1.0f;
    float rotation = 0.0f;  ///< degrees, clockwise
    bool flipX = false;
    bool pulses = false;   ///< runs the shared pulse for ever
    eng::Color3B color{};  ///< a sprite's tint; white leaves it
};
inline constexpr Look kShown{};
inline constexpr Look kHidden{.visible = false};
inline constexpr Look kClear{.opacity = 0};
inline constexpr Look kClearHidden{.visible = false, .opacity = 0};
inline constexpr Look kFlat{.scale = 0.0f};

/// No tag set: the node keeps the engine's default.
inline constexpr int kNoTag = -1;

/// The id type of a lone piece (a row with no table around it).
enum class Lone { Count };

template <class Id>
struct Row {
    Id id{};
    Source source = Source::File;
    const char* image = nullptr;   ///< file, frame name or particle description
    const char* image2 = nullptr;  ///< patient 2's, where it differs
    const char* sheet = nullptr;   ///< the frame sheet of a Frame row
    eng::Size blank{};             ///< the rectangle of a Blank row
    Id parent = Id::Count;         ///< Id::Count: the screen's layer
    int z = 0;
    Place place = Place::Window;
    eng::Vec2 at{};
    Look look{};
    eng::Vec2 anchor{0.5f, 0.5f};
    int tag = kNoTag;

    constexpr const char* imageFor(int patient) const {
        return patient == 2 && image2 ? image2 : image;
    }
};

/// What the builder needs of a row, whatever its id type.
struct Spec {
    Source source;
    const char* image;
    const char* sheet;
    eng::Size blank;
    int z;
    Place place;
    eng::Vec2 at;
    Look look;
    eng::Vec2 anchor;
    int tag;
};
template <class Id>
constexpr Spec specOf(const Row<Id>& row, int patient) {
    return {row.source, row.imageFor(patient),
            row.sheet,  row.blank,
            row.z,      row.place,
            row.at,     row.look,
            row.anchor, row.tag};
}
/// A piece that stands alone (a background, a next button): the same fields, no table.
using Piece = Row<Lone>;

/// The same piece put at `where`: one of a list of pieces from a table of points.
template <class Id>
constexpr Row<Id> at(Row<Id> row, eng::Vec2 where) {
    row.at = where;
    return row;
}

/// What a bound member's type can hold.
enum class Holds : uint8_t { Nothing, Node, Sprite, Particles };

template <class T>
constexpr Holds holdsFor() {
    if constexpr (std::is_same_v<T, eng::Sprite>)
        return Holds::Sprite;
    else if constexpr (std::is_base_of_v<eng::ParticleSystem, T> ||
                       std::is_same_v<T, eng::ParticleSystem>)
        return Holds::Particles;
    else
        return Holds::Node;
}

template <class Owner, class Id>
struct Binding {
    Id id{};
    Holds holds = Holds::Nothing;
    void (*store)(Owner&, eng::Node*) = nullptr;
};

template <class M>
struct MemberTraits;
template <class Owner, class T>
struct MemberTraits<T * Owner::*> {
    using owner = Owner;
    using type = T;
};

/// Binds row `id` to `Member` (a `T* Owner::*`): the built node is stored there. A member of
/// a base (a station's room) names the screen as `Owner`.
template <auto Member, class Owner = typename MemberTraits<decltype(Member)>::owner, class Id>
constexpr auto bind(Id id) {
    using Traits = MemberTraits<decltype(Member)>;
    using T = typename Traits::type;
    static_assert(std::is_base_of_v<typename Traits::owner, Owner>, "a member of the owner");
    return Binding<Owner, Id>{id, holdsFor<T>(), [](Owner& owner, eng::Node* node) {
                                  // `checked` proved at compile time that the row makes a T.
                                  owner.*Member = static_cast<T*>(node);
                              }};
}

template <class M>
struct ElementTraits;
template <class Owner, class T, std::size_t N>
struct ElementTraits<std::array<T*, N> Owner::*> {
    using owner = Owner;
    using type = T;
    static constexpr std::size_t size = N;
};

/// Binds row `id` to element `Index` of `Member` (a `std::array<T*, N> Owner::*`).
template <auto Member, std::size_t Index, class Id>
constexpr auto bind(Id id) {
    using Traits = ElementTraits<decltype(Member)>;
    using Owner = typename Traits::owner;
    using T = typename Traits::type;
    static_assert(Index < Traits::size, "no such element");
    return Binding<Owner, Id>{id, holdsFor<T>(), [](Owner& owner, eng::Node* node) {
                                  (owner.*Member)[Index] = static_cast<T*>(node);
                              }};
}

/// Row `id` is built but kept in no member.
template <class Owner, class Id>
constexpr Binding<Owner, Id> unbound(Id id) {
    return Binding<Owner, Id>{id, Holds::Nothing, nullptr};
}

template <class M>
struct FieldTraits;
template <class Owner, class F>
struct FieldTraits<F Owner::*> {
    using owner = Owner;
    using type = F;
};

/// Binds row `id` to `Inner` (a `T* Part::*`) of the member `Outer` (a `Part Owner::*`): a
/// node kept beside other state of its own (a tool's node and its flags).
template <auto Outer, auto Inner, class Id>
constexpr auto bindIn(Id id) {
    using Owner = typename FieldTraits<decltype(Outer)>::owner;
    using T = typename MemberTraits<decltype(Inner)>::type;
    return Binding<Owner, Id>{id, holdsFor<T>(), [](Owner& owner, eng::Node* node) {
                                  (owner.*Outer).*Inner = static_cast<T*>(node);
                              }};
}

/// Binds row `id` to the list `Member` (a `std::vector<T*> Owner::*`): each node the row
/// makes is appended, so several rows, or the items of one, fill a list in building order.
template <auto Member, class Id>
constexpr auto collect(Id id) {
    using Owner = typename FieldTraits<decltype(Member)>::owner;
    using List = typename FieldTraits<decltype(Member)>::type;
    using T = std::remove_pointer_t<typename List::value_type>;
    static_assert(std::is_same_v<List, std::vector<T*>>, "a list of node pointers");
    return Binding<Owner, Id>{id, holdsFor<T>(), [](Owner& owner, eng::Node* node) {
                                  (owner.*Member).push_back(static_cast<T*>(node));
                              }};
}

/// Whether a member that holds `holds` can keep what `source` makes.
constexpr bool fits(Holds holds, Source source) {
    switch (holds) {
        case Holds::Nothing:
        case Holds::Node:
            return true;
        case Holds::Sprite:
            return source == Source::File || source == Source::Frame || source == Source::Blank ||
                   source == Source::Given;
        case Holds::Particles:
            return source == Source::Particles || source == Source::Given;
    }
    return false;
}

/// `rows` with `tag` on every row that sets none and is made by the builder (a given node
/// keeps its own): a screen whose nodes all start with the same tag.
template <class Id, std::size_t N>
constexpr std::array<Row<Id>, N> tagged(std::array<Row<Id>, N> rows, int tag) {
    for (Row<Id>& row : rows)
        if (row.tag == kNoTag && row.source != Source::Given) row.tag = tag;
    return rows;
}

/// Rows follow the enum, parents come before their children.
template <class Id, std::size_t N>
constexpr bool ordered(const std::array<Row<Id>, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].id != Id(i)) return false;
        if (rows[i].parent != Id::Count && std::size_t(rows[i].parent) >= i) return false;
    }
    return true;
}

/// Rows and bindings follow the enum, and every member can hold what its row makes.
template <class Owner, class Id, std::size_t N>
constexpr bool checked(const std::array<Row<Id>, N>& rows,
                       const std::array<Binding<Owner, Id>, N>& members) {
    if (!ordered(rows)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (members[i].id != Id(i)) return false;
        if (!fits(members[i].holds, rows[i].source)) return false;
    }
    return true;
}

/// Where `place` and `at` put a node of `own` size inside a parent of `parent` size.
eng::Vec2 position(Place place, eng::Vec2 at, eng::Size own, eng::Size parent, eng::Size win);

/// Makes the node of a row, unplaced (nullptr for a Given row).
eng::Node* make(const Spec& spec);

/// Gives a built node its row's anchor, position, look and tag, and adds it to `parent`.
void dress(eng::Node& node, const Spec& spec, eng::Node& parent, eng::Size win);

/// Makes the sprite of a sprite row, dresses it and adds it to `parent`.
eng::Sprite* addSprite(eng::Node& parent, const Spec& spec, eng::Size win);

/// Makes a lone piece, dresses it and adds it to `parent` (patient 1's image unless told).
eng::Sprite* add(eng::Node& parent, const Piece& piece, eng::Size win, int patient = 1);
/// The same for a lone piece of any source the builder makes (an Area too).
eng::Node* addNode(eng::Node& parent, const Piece& piece, eng::Size win, int patient = 1);

/// Makes one row of a table on its own (a piece made anew later), dresses it and adds it.
template <class Id>
eng::Sprite* add(eng::Node& parent, const Row<Id>& row, eng::Size win, int patient = 1) {
    return addSprite(parent, specOf(row, patient), win);
}

/// Dresses a node the screen made (a menu, a button, a label) as `piece` says and adds it.
template <class T>
T* add(eng::Node& parent, T* node, const Piece& piece, eng::Size win) {
    dress(*node, specOf(piece, 1), parent, win);
    return node;
}

/// A screen's node for a Given row: made by the screen, dressed and added by the builder.
template <class Id>
using GivenMaker = std::function<eng::Node*(Id id)>;

/// A screen's work on a row's node once it is dressed, stored and added, before the next row is
/// built: what must happen in building order (the figure's pose, a list between two rows).
template <class Id>
using AfterRow = std::function<void(Id id, eng::Node& node)>;

/// Builds every row in order under `layer`, stores each node in its bound member and gives
/// the nodes back by row.
template <class Owner, class Id, std::size_t N>
std::array<eng::Node*, N> build(Owner& owner, eng::Node& layer, const std::array<Row<Id>, N>& rows,
                                const std::array<Binding<Owner, Id>, N>& members, eng::Size win,
                                int patient = 1,
                                const std::type_identity_t<GivenMaker<Id>>& given = {},
                                const std::type_identity_t<AfterRow<Id>>& after = {}) {
    std::array<eng::Node*, N> built{};
    for (std::size_t i = 0; i < N; ++i) {
        const Row<Id>& row = rows[i];
        eng::Node& parent = row.parent == Id::Count ? layer : *built[std::size_t(row.parent)];
        const Spec spec = specOf(row, patient);
        eng::Node* node = row.source == Source::Given ? given(row.id) : make(spec);
        dress(*node, spec, parent, win);
        built[i] = node;
        if (members[i].store) members[i].store(owner, node);
        if (after) after(row.id, *node);
    }
    return built;
}

/// The picture files a piece of `row` loads for `patient` (0: either, so both where they
/// differ), added to `files` once each: a File or Given row's ".png" image. What a screen's
/// rows name is what its coming can decode ahead (frame sheets and emitters load their own).
template <class Id>
void addPictureFiles(const Row<Id>& row, int patient, std::vector<std::string>& files) {
    if (row.source != Source::File && row.source != Source::Given) return;
    auto take = [&files](const char* image) {
        if (!image || !std::string_view(image).ends_with(".png")) return;
        if (std::find(files.begin(), files.end(), image) == files.end()) files.emplace_back(image);
    };
    if (patient == 0) {
        take(row.image);
        take(row.image2);
    } else {
        take(row.imageFor(patient));
    }
}
template <class Id, std::size_t N>
void addPictureFiles(const std::array<Row<Id>, N>& rows, int patient,
                     std::vector<std::string>& files) {
    for (const Row<Id>& row : rows) addPictureFiles(row, patient, files);
}

}  // namespace plumbrix::pieces
