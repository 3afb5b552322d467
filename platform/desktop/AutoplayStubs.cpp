/*
 * Supplies a player that ignores the screen and keeps queueing waits of 60 frames.
 */
#include "platform/desktop/AutoplayKit.h"
namespace desktop::autoplay {
namespace {
class Idle : public Player {
public:
    void play(const Look&, const Context&, Plan& plan) override { plan.wait(60); }
};
}  // namespace
std::unique_ptr<Player> capsulePlayer() {
    return std::make_unique<Idle>();
}
}  // namespace desktop::autoplay
