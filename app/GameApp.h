// The application delegate: what the platform calls at launch, when the app
// goes to the background and comes back, and when it ends.
#pragma once

#include "engine/app.h"
#include "engine/node.h"

#include <string>
#include <utility>
#include <vector>

class GameApp : public eng::AppDelegate {
public:
    // Store keys and values written at launch, before the first screen (--store).
    using StoreValues = std::vector<std::pair<std::string, int>>;
    // `firstScreen` names the first screen to run (as --start does); empty
    // runs the game's own first screen, the splash.
    explicit GameApp(std::string firstScreen = {}, StoreValues stores = {})
        : firstScreen_(std::move(firstScreen)), stores_(std::move(stores)) {}
    void initGLContextAttrs(eng::GLContextAttrs& attrs) override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidLoseFocus() override;
    // Remembered in our settings for the next launch.
    void applicationWindowChanged(eng::Size windowPoints, bool fullscreen) override;
    void applicationWillTerminate() override;

private:
    std::string firstScreen_;
    StoreValues stores_;
};
