#include "GameApp.h"

#include "game_state.h"
#include "save_data.h"
#include "screens.h"
#include "settings.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/node.h"

void GameApp::initGLContextAttrs(eng::GLContextAttrs& attrs) {
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Director& director = eng::Director::get();
    // Written as the game writes them, so the screens load them as saved.
    for (auto& [key, value] : stores_) saveStoreKey(key.c_str(), value);
    const std::string first = firstScreen_.empty() ? "splash" : firstScreen_;
    // Creating the GL context takes longer than decoding the first screen's images.
    director.assets().decodeAhead(screenImages(first));
    if (!eng::GLView::exists()) eng::GLView::create("My Game");
    director.setAnimationInterval(1.0 / 60);
    // The sound as the switch left it at the last launch, from the splash on.
    const float volume = musicValue ? 1.0f : 0.0f;
    eng::Audio::get().setEffectsVolume(volume);
    eng::Audio::get().setBackgroundMusicVolume(volume);
    director.runWithScene(createNamedScreen(first));
    return true;
}

namespace {

eng::Layer* runningScreen() {
    eng::Scene* scene = eng::Director::get().runningScene();
    return scene ? scene->screenLayer() : nullptr;
}

void saveRunningScreen() {
    if (eng::Layer* screen = runningScreen()) screen->saveProgress();
}

}  // namespace

// A phone may end a backgrounded app without another word, so what the
// running screen holds is saved now.
void GameApp::applicationDidEnterBackground() {
    eng::Director::get().stopAnimation();
    saveRunningScreen();
}

void GameApp::applicationWillEnterForeground() { eng::Director::get().startAnimation(); }

// A race pauses itself, panel and all, so that the player comes back to it
// paused rather than to a car already running; then everything freezes as in
// the background. The focus back only unfreezes.
void GameApp::applicationDidLoseFocus() {
    if (eng::Layer* screen = runningScreen()) screen->onFocusLost();
    applicationDidEnterBackground();
}

// The window's own size only while it is not on the whole screen: that is
// the size it comes back to.
void GameApp::applicationWindowChanged(eng::Size windowPoints, bool fullscreen) {
    setSettingValue(setting::kFullscreen, fullscreen ? 1 : 0);
    if (fullscreen) return;
    setSettingValue(setting::kWindowWidth, int(windowPoints.width));
    setSettingValue(setting::kWindowHeight, int(windowPoints.height));
}

void GameApp::applicationWillTerminate() { saveRunningScreen(); }
