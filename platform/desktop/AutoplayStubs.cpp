#include "platform/desktop/AutoplayKit.h"
namespace desktop::autoplay {
namespace {
class Idle : public Player {
public:
    void play(const Look&, const Context&, Plan& plan) override { plan.wait(60); }
};
}  // namespace
std::unique_ptr<Player> curePlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> licePlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> germsPlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> bandagePlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> hairCuttingPlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> hairDotsPlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> transplantPlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> hairOilPlayer() {
    return std::make_unique<Idle>();
}
std::unique_ptr<Player> capsulePlayer() {
    return std::make_unique<Idle>();
}
}  // namespace desktop::autoplay
