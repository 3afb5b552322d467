// The capsule maze's board, its countdown, the germs' patrols and the monster sounds.
#include "minigames/CapsuleGame.h"

#include <cstdio>

#include "app/Chain.h"
#include "app/Numbered.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace plumbrix {

using namespace capsule;

namespace {

// Stops the build when a table's rows are out of step with their numbers. The class finds things
// by number minus one, so row 0 must carry number 1, row 1 number 2 and so on; a swapped or
// missing row would otherwise tie a rule to the wrong hit area or a germ to another germ's patrol.
static_assert([] {
    for (std::size_t i = 0; i < kBars.size(); ++i)
        if (kBars[i].number != int(i) + 1) return false;
    for (std::size_t i = 0; i < kZones.size(); ++i)
        if (kZones[i].number != int(i) + 1) return false;
    for (std::size_t i = 0; i < kMouths.size(); ++i)
        if (kMouths[i].number != int(i) + 1) return false;
    for (std::size_t i = 0; i < kCells.size(); ++i)
        if (kCells[i].number != int(i) + 1) return false;
    for (std::size_t i = 0; i < kGerms.size(); ++i)
        if (kGerms[i].tag != int(i) + 1) return false;
    return true;
}());

// Turns one germ's step table into a single pass of its route; patrol() repeats it. Only the first
// patrol.count steps are read. The flips take no time, so a germ turns at the instant the
// neighbouring move ends or starts.
eng::ActionInterval* patrolloop(const Patrol& patrol) {
    std::vector<eng::FiniteTimeAction*> steps;
    for (std::size_t i = 0; i < patrol.count; ++i) {
        const PatrolStep& s = patrol.steps[i];
        switch (s.what) {
            case PatrolStep::Do::Move:
                steps.push_back(eng::MoveTo::create(s.seconds, s.to));
                break;
            case PatrolStep::Do::FlipOn:
                steps.push_back(eng::FlipX::create(true));
                break;
            case PatrolStep::Do::FlipOff:
                steps.push_back(eng::FlipX::create(false));
                break;
            case PatrolStep::Do::Wait:
                steps.push_back(eng::DelayTime::create(s.seconds));
                break;
        }
    }
    return eng::Sequence::create(steps);
}

/// The patrol function of each germ, by tag.
using Member = void (CapsuleGame::*)();
// Indexed by tag minus one, so the order here must match the tag each function hands to patrol():
// tag 5 reads index 4, createGerm1, which calls patrol(5).
constexpr std::array<Member, 8> kPatrolFunctions{
    &CapsuleGame::createGermPurple, &CapsuleGame::createGermSad, &CapsuleGame::createGermNaughty,
    &CapsuleGame::createGermGreen,  &CapsuleGame::createGerm1,   &CapsuleGame::createGerm2,
    &CapsuleGame::createGerm3,      &CapsuleGame::createGerm4,
};

// Only for the log; shares its index with the countdown pictures.
constexpr std::array<const char*, 4> kCountdownWords{"one", "two", "three", "go"};

}  // namespace

// Builds the whole board first, then queues the countdown on the layer. The tick is not scheduled
// here: showGerms does that at the end of the countdown, so nothing is collected or lost before
// it.
bool CapsuleGame::init() {
    if (!beginSetup()) return false;
    eng::audio().playMusic(kMusic, true);
    background = pieces::add(*this, kBackground, winsize);
    lines = pieces::add(*this, kLines, winsize);
    tryagain = pieces::add(*this, kTryAgain, winsize);
    skip = pieces::add(*this, kSkip, winsize);
    makebars();
    makezones();
    makemouths();
    // startride clears a pipe's flag and nothing sets it again, so this is the one place where
    // pipes open.
    pipes.fill(true);
    drag = false;
    makelives();
    makecells();
    germs.reserve(kGerms.size());
    // Pushed in tag order because germ(tag) reads index tag - 1. The remaining tags are appended
    // by showGerms.
    for (int tag = 1; tag <= kLastHouseGerm; ++tag) germs.push_back(makegerm(tag));
    capsulesmoke = makesmoke();
    // Taken by reference so that the loop fills the array itself. Each germ has its own emitter,
    // so one burst does not cut off the smoke of the one before.
    for (eng::ParticleSystem*& smoke : germsmokes) smoke = makesmoke();
    makescore();
    makecountdown();
    runcountdown();
    for (int n : kPreloadedMonsters) eng::audio().preloadEffect(numbered(kMonsterFormat, n));
    eng::audio().setEffectsVolume(kEffectsVolume);
    runAction(after(kFirstMonster, [this] { playRandomSound(); }));
    // Set before the countdown has run, yet no capsule can be grabbed until goo shows the first
    // one, because grabbable also asks for visibility.
    play = true;
    score = 0;
    // The back key comes with play (showGerms).
    finishSetup(false);
    return true;
}

void CapsuleGame::makebars() {
    for (const Bar& bar : kBars)
        bars[std::size_t(bar.number - 1)] =
            pieces::addNode(*this, hitArea(bar.size, bar.centre, bar.rotation), winsize);
}

void CapsuleGame::makezones() {
    for (const Zone& zone : kZones)
        zones[std::size_t(zone.number - 1)] =
            pieces::addNode(*this, hitArea(zone.size, zone.centre), winsize);
}

void CapsuleGame::makemouths() {
    for (const Mouth& mouth : kMouths)
        mouths[std::size_t(mouth.number - 1)] = pieces::add(*this, mouthPiece(mouth), winsize);
}

void CapsuleGame::makelives() {
    lifebar = pieces::add(*this, kLifeBar, winsize);
    for (std::size_t k = 0; k < kLifeIcons.size(); ++k)
        lifeicons[k] = pieces::add(*this, kLifeIcons[k], winsize);
    for (std::size_t k = 0; k < capsules.size(); ++k) {
        capsules[k] = pieces::add(*this, capsulePiece(k), winsize);
        capsules[k]->setScaleX(kCapsuleScaleX);
    }
}

void CapsuleGame::makecells() {
    // Collected cells are hidden, never erased, so the vector keeps its full length for the whole
    // game.
    cells.reserve(kCells.size());
    for (const Cell& cell : kCells) cells.push_back(pieces::add(*this, cellPiece(cell), winsize));
}

eng::Sprite* CapsuleGame::makegerm(int tag) {
    return pieces::add(*this, germPiece(tag), winsize);
}

eng::ParticleSystem* CapsuleGame::makesmoke() {
    eng::ParticleSystem* smoke = eng::ParticleSmoke::create();
    smoke->setLife(kSmoke.life);
    smoke->setDuration(kSmoke.duration);
    smoke->setStartColor(kSmoke.start);
    smoke->setEndColor(kSmoke.end);
    smoke->setGravity(kSmoke.gravity);
    smoke->setEmissionRate(kSmoke.rate);
    pieces::dress(*smoke, pieces::specOf(kSmokePiece, 1), *this, winsize);
    // Kept silent until losecapsule or burst restarts it with resetSystem.
    smoke->stopSystem();
    return smoke;
}

void CapsuleGame::makescore() {
    scorebar = pieces::add(*this, kScoreBar, winsize);
    scorelabel = eng::Label::createWithBMFont(kScoreFont, kScoreStart);
    pieces::dress(*scorelabel, pieces::specOf(kScoreLabel, 1), *this, winsize);
}

void CapsuleGame::makecountdown() {
    for (std::size_t i = 0; i < countdown.size(); ++i)
        countdown[i] = pieces::add(*this, countdownPiece(i), winsize);
}

// Chains the steps on the layer: showGerms comes three kCountdownGap waits and one kGoToPlay wait
// after one1. Stopping the layer's actions before then would leave the game without its tick and
// back key.
void CapsuleGame::runcountdown() {
    auto call = [this](Member m) { return eng::CallFunc::create([this, m] { (this->*m)(); }); };
    runAction(eng::Sequence::create({
        call(&CapsuleGame::one1),
        eng::DelayTime::create(kCountdownGap),
        call(&CapsuleGame::two2),
        eng::DelayTime::create(kCountdownGap),
        call(&CapsuleGame::three3),
        eng::DelayTime::create(kCountdownGap),
        call(&CapsuleGame::goo),
        eng::DelayTime::create(kGoToPlay),
        call(&CapsuleGame::showGerms),
    }));
}

// step runs from 0 to 3 and indexes both the words and the pictures, without a range check.
void CapsuleGame::flash(int step) {
    eng::log("capsule maze: %s", kCountdownWords[std::size_t(step)]);
    eng::Sprite* picture = countdown[std::size_t(step)];
    // Created transparent: it shows at once and fades from full opacity.
    picture->setOpacity(255);
    picture->runAction(eng::FadeOut::create(kCountdownFade));
}

void CapsuleGame::one1() {
    flash(0);
}
void CapsuleGame::two2() {
    flash(1);
}
void CapsuleGame::three3() {
    flash(2);
    plumbrix::play(kReadyGo);
}
void CapsuleGame::goo() {
    flash(3);
    // From here capsule 1 can be dragged, though cells are collected only once showGerms has
    // started the tick.
    capsules[0]->setVisible(true);
}

// Each new germ is pushed before sendout, which looks it up by tag. The tick is scheduled last, so
// that all eight germs exist before a win can freeze and burst them.
void CapsuleGame::showGerms() {
    gameCount = 0;
    for (int tag = kLastHouseGerm + 1; tag <= int(kGerms.size()); ++tag) {
        eng::Sprite* sprite = makegerm(tag);
        germs.push_back(sprite);
        sendout(tag);
    }
    runAction(after(kHouseOpens, [this] { khuljaSimSim(); }));
    setBackKeyEnabled(true);
    scheduleUpdate();
}

void CapsuleGame::khuljaSimSim() {
    eng::log("capsule maze: the germ house opens");
    for (int tag : kHouseOrder) {
        // Visibility is switched on here and full opacity is set by patrol(); a house germ needs
        // both to be seen.
        germ(tag)->setVisible(true);
        sendout(tag);
    }
}

// For r = 2^30 the fraction is 0.5, giving 50, and 50 % 3 + 1 = 3; r = 0 gives 1. The largest
// draws round up to 2^31 in single precision and give 100, hence 2, so the result stays within 1
// to 3.
int CapsuleGame::monsterSoundNumber(int32_t r) {
    const float unit = float(r) * 0x1p-31f;
    return int(unit * 100.0f) % 3 + 1;
}

void CapsuleGame::playRandomSound() {
    eng::log("capsule maze: monster sound");
    plumbrix::play(numbered(kMonsterFormat, monsterSoundNumber(eng::Random::next31())));
    if (germs.empty()) return;
    runAction(after(kMonsterGap, [this] { playRandomSound(); }));
}

void CapsuleGame::setscore() {
    ++score;
    char text[32];
    std::snprintf(text, sizeof text, kScoreFormat, score);
    scorelabel->setString(text);
}

// Tags start at 1. There is no range check, so tags above kLastHouseGerm may be asked for only
// after showGerms has begun adding them.
eng::Sprite* CapsuleGame::germ(int tag) const {
    return germs[std::size_t(tag - 1)];
}

// Adds a patrol without stopping an earlier one, so a germ already on its way must have its
// actions stopped first, as losecapsule does; otherwise two loops would move it at once. Full
// opacity also brings back a germ that was faded out after taking a capsule.
void CapsuleGame::patrol(int tag) {
    eng::Sprite* sprite = germ(tag);
    sprite->runAction(eng::RepeatForever::create(patrolloop(kGerms[std::size_t(tag - 1)].patrol)));
    sprite->setOpacity(255);
}

void CapsuleGame::sendout(int tag) {
    (this->*kPatrolFunctions[std::size_t(tag - 1)])();
}

void CapsuleGame::createGermPurple() {
    patrol(1);
}
void CapsuleGame::createGermSad() {
    patrol(2);
}
void CapsuleGame::createGermNaughty() {
    patrol(3);
}
void CapsuleGame::createGermGreen() {
    patrol(4);
}
void CapsuleGame::createGerm1() {
    patrol(5);
}
void CapsuleGame::createGerm2() {
    patrol(6);
}
void CapsuleGame::createGerm3() {
    patrol(7);
}
void CapsuleGame::createGerm4() {
    patrol(8);
}

void CapsuleGame::onBackKey() {
    replaceWith(ScreenId::HairOil);
}

}  // namespace plumbrix
