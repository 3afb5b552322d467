#pragma once
// What a host drives: the game's application object implements this.

namespace eng {

class Application {
public:
    virtual ~Application() = default;
    /// Launch finished: set up the director and run the first scene. Returns true.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background.
    virtual void applicationDidEnterBackground() = 0;
    /// The app is coming back.
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace eng
