#pragma once
// The application object the host creates: launch, background and foreground.
#include <memory>

#include "engine/director/Application.h"

namespace plumbrix {

class AppDelegate : public eng::Application {
public:
    /// The launch settings in their order, the first music, then the consent screen leading
    /// to a main menu built now. Returns true.
    bool applicationDidFinishLaunching() override;
    /// Stops the frame loop, pauses the music and every sound effect.
    void applicationDidEnterBackground() override;
    /// Starts the frame loop again, resumes the music and every sound effect.
    void applicationWillEnterForeground() override;
};

/// What a host's entry point calls to get the game.
std::unique_ptr<eng::Application> createApplication();

}  // namespace plumbrix
