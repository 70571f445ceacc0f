#include "GameApp.h"

#include "engine/director.h"
#include "engine/node.h"
#include "screens.h"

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
    const std::string first = firstScreen_.empty() ? "splash" : firstScreen_;
    // Creating the GL context takes longer than decoding the first screen's images.
    director.assets().decodeAhead(screenImages(first));
    if (!eng::GLView::exists()) eng::GLView::create("My Game");
    director.setAnimationInterval(1.0 / 60);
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

void GameApp::applicationWillTerminate() { saveRunningScreen(); }
