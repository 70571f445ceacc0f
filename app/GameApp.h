// The application delegate: what the platform calls at launch, when the app
// goes to the background and comes back, and when it ends.
#pragma once

#include "engine/app.h"
#include "engine/node.h"

#include <functional>
#include <memory>

class GameApp : public eng::AppDelegate {
public:
    // Builds the first scene to run (once the view exists); empty runs the
    // game's own first screen.
    using ScreenFactory = std::function<std::shared_ptr<eng::Scene>()>;
    explicit GameApp(ScreenFactory firstScreen = {}) : firstScreen_(std::move(firstScreen)) {}
    void initGLContextAttrs(eng::GLContextAttrs& attrs) override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;

private:
    ScreenFactory firstScreen_;
};
