#pragma once
// The cure station as data: its nodes in creation order, the marker and machine steps, the
// tools, timings, images and sounds. Positions are fractions of the window unless a row or a
// step says otherwise.
#include <array>

#include "app/PieceTable.h"
#include "engine/base/Geometry.h"

namespace plumbrix::cure {

/// Every node the station builds, in creation order.
enum class Part {
    Background,
    Figure,
    Table,
    ToolTray,
    ToolsButton,
    Scissors,
    ScissorsTip,
    MarkerTable,
    Marker,
    MarkerCap,
    EraserMachine,
    Syringe,
    SyringeTip,
    SyringeOverlay,
    PusPicker,
    PickedPus,
    Tuzer,
    TuzerOverlay,
    Cutter,
    PusTray,
    Injection,
    InjectionTip,
    GermMachine,
    GermMachineFront,
    GermMachineScreen,
    GermMachinePicture,
    CutterBubble,
    PickerBubble,
    SyringeBubble,
    InjectionBubble,
    TuzerBubble,
    TubeBubble,
    Tube,
    TubeNozzle,
    Count
};

using pieces::kClear;
using pieces::kFlat;
using pieces::kHidden;
using pieces::Place;
using pieces::Source;

constexpr int kHeld = 1;  ///< a tool's tag while it is held
constexpr int kFree = 0;  ///< every node's tag at setup

constexpr const char* kScissorSheet = "curescene/scissorsheet.plist";
constexpr const char* kInjectionSheet = "curescene/injectionsheet.plist";
constexpr eng::Size kTipBox{30, 30};
constexpr eng::Size kNozzleBox{50, 50};
constexpr eng::Vec2 kCentre{0.5f, 0.5f};
constexpr eng::Vec2 kMachineInset{0.515f, 0.505f};

using Parts = std::array<pieces::Row<Part>, int(Part::Count)>;
// clang-format off
constexpr Parts kParts = pieces::tagged(Parts{{
    {.id = Part::Background, .image = "curescene/bg.png", .at = {0.5f, 0.5f}},
    {.id = Part::Figure, .source = Source::Given, .place = Place::Kept},
    {.id = Part::Table, .image = "curescene/tool/tabel.png", .place = Place::BelowWindow, .at = {0.5f, 0}},
    {.id = Part::ToolTray, .image = "curescene/tool/tray.png", .place = Place::BelowWindow, .at = {0.5f, 0}},
    {.id = Part::ToolsButton, .image = "curescene/tool/1.png", .at = {0.570312f, 0.689583f}, .look = kHidden},
    {.id = Part::Scissors, .source = Source::Frame, .image = "sezorf1.png", .sheet = kScissorSheet, .z = 2, .at = {0.485938f, 0.111458f}, .look = kHidden},
    {.id = Part::ScissorsTip, .source = Source::Blank, .blank = kTipBox, .parent = Part::Scissors, .place = Place::OfParent, .at = {0.5f, 0.7f}, .look = kHidden},
    {.id = Part::MarkerTable, .image = "curescene/marker/tabel-marker.png", .z = 2, .at = {-0.5f, 0.070417f}},
    {.id = Part::Marker, .image = "curescene/marker/marker.png", .z = 2, .at = {0.5f, 0.070417f}, .look = kHidden},
    {.id = Part::MarkerCap, .image = "curescene/marker/cap.png", .parent = Part::Marker, .z = 2, .place = Place::OfParent, .at = {0.116279f, 0.908f}},
    {.id = Part::EraserMachine, .image = "curescene/machine.png", .z = 2, .at = {0.507814f, 0.113541f}, .look = kHidden},
    {.id = Part::Syringe, .image = "curescene/tool/newtools/2.png", .z = 2, .at = {0.309375f, 0.083334f}, .look = kHidden},
    {.id = Part::SyringeTip, .source = Source::Blank, .blank = kTipBox, .parent = Part::Syringe, .place = Place::OfParent, .at = {0.5f, 0.9f}, .look = kHidden},
    {.id = Part::SyringeOverlay, .image = "curescene/tool/newtools/1.png", .parent = Part::Syringe, .z = 2, .place = Place::OfParent, .at = kCentre, .look = kClear},
    {.id = Part::PusPicker, .image = "curescene/tool/newtools/picker2.png", .z = 2, .at = {0.579687f, 0.080209f}, .look = kHidden},
    {.id = Part::PickedPus, .image = "curescene/pus/2.png", .parent = Part::PusPicker, .z = 2, .place = Place::OfParent, .at = {0.401852f, 0.906153f}, .look = kHidden},
    {.id = Part::Tuzer, .image = "curescene/tool/newtools/tuzer1.png", .z = 2, .at = {0.410937f, 0.130209f}, .look = kHidden},
    {.id = Part::TuzerOverlay, .image = "curescene/tool/newtools/tuzer2.png", .parent = Part::Tuzer, .z = 2, .place = Place::OfParent, .at = kCentre, .look = kClear},
    {.id = Part::Cutter, .image = "curescene/tool/newtools/cutter.png", .z = 2, .at = {0.68125f, 0.091667f}, .look = kHidden},
    {.id = Part::PusTray, .image = "curescene/tool/newtools/tray.png", .place = Place::LeftOfWindow, .at = {0, 0.408126f}},
    {.id = Part::Injection, .source = Source::Frame, .image = "1.png", .sheet = kInjectionSheet, .z = 1, .place = Place::RaisedOneIn, .at = {0.5f, 6}, .look = {.visible = false, .scale = 0.7f}},
    {.id = Part::InjectionTip, .source = Source::Blank, .blank = kTipBox, .parent = Part::Injection, .place = Place::OfParent, .at = {0.5f, 0.9f}, .look = kHidden},
    {.id = Part::GermMachine, .image = "germminigame/machine/3.png", .place = Place::BelowWindow, .at = {0.5f, 0}},
    {.id = Part::GermMachineFront, .image = "germminigame/machine/4.png", .parent = Part::GermMachine, .place = Place::OfParent, .at = kMachineInset},
    {.id = Part::GermMachineScreen, .image = "germminigame/machine/1.png", .parent = Part::GermMachine, .place = Place::OfParent, .at = kMachineInset, .look = kHidden},
    {.id = Part::GermMachinePicture, .image = "germminigame/machine/2.png", .parent = Part::GermMachine, .place = Place::OfParent, .at = kMachineInset, .look = kFlat},
    {.id = Part::CutterBubble, .image = "curescene/thinking/5.png", .place = Place::TopRight, .look = kClear},
    {.id = Part::PickerBubble, .image = "curescene/thinking/1.png", .place = Place::TopRight, .look = kClear},
    {.id = Part::SyringeBubble, .image = "curescene/thinking/2.png", .place = Place::TopLeft, .look = kClear},
    {.id = Part::InjectionBubble, .image = "curescene/thinking/6.png", .place = Place::TopRight, .look = kClear},
    {.id = Part::TuzerBubble, .image = "curescene/thinking/3.png", .place = Place::TopRight, .look = kClear},
    {.id = Part::TubeBubble, .image = "curescene/thinking/4.png", .place = Place::TopRight, .look = kClear},
    {.id = Part::Tube, .image = "curescene/tube.png", .z = 2, .at = {0.85f, 0.1f}, .look = kHidden},
    {.id = Part::TubeNozzle, .source = Source::Blank, .blank = kNozzleBox, .parent = Part::Tube, .place = Place::OfParent, .at = {0.5f, 0.85f}, .look = kHidden},
}}, kFree);
// clang-format on

/// Moves that start at setup: each node slides to its place with a bounce.
struct IntroMove {
    Part part;
    Place place;
    eng::Vec2 to;
    float seconds;
};
constexpr std::array<IntroMove, 3> kIntroMoves{{
    {Part::Table, Place::OnFloor, {0.5f, 0}, 1.0f},
    {Part::ToolTray, Place::OnFloor, {0.5f, 0}, 2.0f},
    {Part::MarkerTable, Place::Window, {0.5f, 0.070417f}, 1.0f},
}};
/// showtools slides the tray back in, quicker than at setup.
constexpr float kTrayReturn = 1.0f;

// ---- marker, scissors, eraser machine ----

struct MarkerStep {
    eng::Vec2 target;
    int dot;  ///< index into the figure's markerdots, -1 for none
};
constexpr std::array<MarkerStep, 6> kMarkerSteps{{
    {{0.415625f, 0.654167f}, -1},
    {{0.439063f, 0.591667f}, 0},
    {{0.534375f, 0.598958f}, 1},
    {{0.642187f, 0.595833f}, 2},
    {{0.742188f, 0.584375f}, 3},
    {{0.732813f, 0.657292f}, 4},
}};
constexpr float kMarkerMove = 1.0f;
constexpr float kDotFade = 1.0f;

struct MachineStep {
    eng::Vec2 target;
    bool snaps;  ///< then jumps to `snap` at once
    eng::Vec2 snap;
    int tuft;  ///< index into the figure's eraserhair, -1 for none
};
constexpr std::array<MachineStep, 7> kMachineSteps{{
    {{0.707813f, 0.557292f}, false, {}, -1},
    {{0.732813f, 0.644792f}, true, {0.659376f, 0.590625f}, 0},
    {{0.662501f, 0.660417f}, true, {0.48125f, 0.61875f}, 1},
    {{0.484375f, 0.695833f}, true, {0.41875f, 0.613541f}, 2},
    {{0.407813f, 0.672916f}, true, {0.376563f, 0.584375f}, 3},
    {{0.373437f, 0.657291f}, true, {0.328125f, 0.54375f}, 4},
    {{0.3375f, 0.625f}, false, {}, 5},
}};
constexpr float kMachineMove = 1.0f;
constexpr float kTuftFade = 1.0f;

constexpr int kLocks = 4;
constexpr float kLockHold = 1.6f;  ///< the cut lock stays while the scissors snip
constexpr float kLockFall = 2.0f;
constexpr float kLockDrop = 0.5f;  ///< of the window height
constexpr unsigned kSnips = 2;     ///< the two-frame snip, played this often

/// A spin: rotate-by `degrees` in `seconds`, `times` over.
struct Spin {
    float seconds;
    float degrees;
    unsigned times;
};
constexpr Spin kScissorsSpin{0.3f, 360, 3};
constexpr Spin kCapSpin{0.75f, 360, 3};
constexpr float kCapFlight = 2.0f;
constexpr float kLeave = 1.0f;  ///< a finished tool's move off to the left

// ---- treatment tools ----

/// The six treatment tools, in the order of their home positions.
enum class Tool { Cutter, Syringe, Injection, Picker, Tuzer, Tube, Count };

constexpr float kInjectionHold = 35.0f;  ///< degrees, clockwise, while held
constexpr float kSyringeHold = 135.0f;

struct Bubble {
    float startScale = 0.5f;
    float grow = 0.5f;
    float fadeIn = 0.5f;
    float hold = 0.5f;
};
constexpr Bubble kBubble{};

struct WoundParticle {
    float fall = 2.0f;
    float drop = 0.3f;  ///< of the window height
    Spin spin{0.3f, 360, 6};
};
constexpr WoundParticle kWoundParticle{};
constexpr int kWounds = 4;
constexpr float kCutterReach = 0.5f;  ///< of its own height above its centre

constexpr float kPusTrayY = 0.408126f;
constexpr float kPusTraySlide = 1.0f;
constexpr int kPusDrops = 6;

constexpr float kTuzerReach = 0.3f;  ///< of its own height above its centre
constexpr int kTuzerStep = 3;        ///< opacity per move
constexpr int kBigWoundFloor = 127;  ///< lowest opacity the tuzer still works on
constexpr int kBigWoundDone = 126;

struct SyringeTimes {
    float shrink = 3.0f;  ///< the blister, to nothing
    float fill = 3.0f;    ///< the overlay fades in, the syringe out
    float back = 2.5f;    ///< after flying off, home again
    float overlayOff = 2.0f;
};
constexpr SyringeTimes kSyringe{};
constexpr eng::Vec2 kSyringeHome{0.309375f, 0.083334f};
constexpr float kSyringeScale = 0.98f;    ///< a treated blister
constexpr float kInjectionScale = 0.99f;  ///< a treated bump
constexpr float kBumpShrink = 3.0f;
constexpr float kBurstFade = 0.5f;   ///< the burst blister left on the figure
constexpr int kTreatedPerTool = 2;   ///< blisters for the syringe, bumps for the injection
constexpr float kGoneWidths = 2.0f;  ///< syringe and injection leave this many widths left

constexpr int kInjectionFrames = 6;
constexpr float kFrameDelay = 0.4f;
constexpr Spin kTubeSpin{0.25f, 360, 4};

struct Cream {
    int tag = 1;
    float startScale = 0.5f;
    float endScale = 1.5f;
    float grow = 1.0f;
    int rub = 3;  ///< opacity per rubbing move
};
constexpr Cream kCream{};
constexpr std::array<eng::Vec2, 2> kCreamAt{{{0.5f, 0.85f}, {0.5f, 0.72f}}};  ///< patient 1, 2

constexpr int kCountedTools = 5;

// ---- finish ----

struct Finish {
    eng::Vec2 rise{0.504687f, 0.783854f};
    float riseTime = 1.0f;
    float tvDelay = 1.0f;
    float tvBlink = 3.0f;
    int tvBlinks = 3;
    float pictureDelay = 4.0f;
    float pictureGrow = 1.0f;
    float changeDelay = 5.0f;
    float grow = 3.0f;
    float growScale = 2.0f;
    float fade = 1.0f;  ///< into the germ blaster
};
constexpr Finish kFinish{};

// ---- images and sounds ----

constexpr std::array<const char*, 2> kCutLock{
    {"curescene/tool/hair/sezorhair/%d.png", "curescene/tool/hair/sezorhair2/%d.png"}};
constexpr const char* kFallingLock = "curescene/tool/hair/sezorhair/drop-hair.png";
constexpr const char* kSnipFrames = "sezorf%d.png";
constexpr int kSnipFrameCount = 2;
constexpr const char* kInjectionFramesName = "%d.png";
constexpr const char* kWoundParticleImage = "curescene/wound/partical.png";
constexpr const char* kTrayPusImage = "curescene/pus/2.png";
constexpr const char* kBlisterBurstImage = "curescene/blister/blister1.png";
constexpr const char* kCreamImage = "curescene/paste.png";

constexpr const char* kThinking = "sounds/thinkingsound.mp3";
constexpr const char* kSnip = "sounds/scisorsound.mp3";
constexpr const char* kTv = "sounds/tv distorted.wav";
constexpr const char* kBumpBlast = "sounds/bumpblastsound.mp3";
constexpr const char* kInjectionPush = "sounds/inj_push.wav";

}  // namespace plumbrix::cure
