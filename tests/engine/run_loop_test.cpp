// The run loop against a host of the browser's kind: it never blocks, its
// window points are half its drawable's pixels, and it records what the loop
// asks of it. One step is one turn: one pump, the frames due, one frame's end.
#include "recording_gfx.h"
#include "scratch_dir.h"

#include "engine/app.h"
#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/host.h"
#include "engine/node.h"
#include "harness.h"
#include "run_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A renderer that says when it goes.
class NotingGfx : public RecordingGfx {
public:
    explicit NotingGfx(std::vector<std::string>& log) : log_(log) {}
    ~NotingGfx() override { log_.push_back("renderer gone"); }

private:
    std::vector<std::string>& log_;
};

class CallbackHost : public Host {
public:
    std::vector<std::string> calls;
    // Delivered by the next pump.
    std::vector<std::function<void(HostEvents&)>> waiting;

    std::unique_ptr<Gfx> openView(const std::string& title, const GLContextAttrs&) override {
        calls.push_back("open " + title);
        return std::make_unique<NotingGfx>(calls);
    }
    void pumpEvents(HostEvents& events) override {
        calls.push_back("pump");
        auto now = std::move(waiting);
        waiting.clear();
        for (auto& deliver : now) deliver(events);
    }
    void key(int keycode, bool down, HostEvents& events) override {
        calls.push_back("key " + std::to_string(keycode) + (down ? " down" : " up"));
        events.input().key(keycode, down);
    }
    Size windowPoints() const override { return {568, 320}; }
    Size drawablePixels() const override { return {1136, 640}; }
    bool hasFocus() const override { return true; }
    bool isFullscreen() const override { return false; }
    void setFullscreen(bool) override {}
    bool resizeWindow(int, int) override { return false; }
    bool paced() const override { return false; }
    bool showsFrames() const override { return true; }
    int backBufferAge() override { return 0; }
    void endFrame(bool animating) override { calls.push_back(animating ? "end" : "end, not animating"); }
    void close() override { calls.push_back("close"); }
};

// A screen that notes where touches begin, in view points.
class TouchNotes : public Layer {
public:
    std::vector<Vec2> began;
    void onTouchesBegan(const std::vector<Touch>& touches) override {
        for (const Touch& t : touches) began.push_back(t.location);
    }
};

class ProbeApp : public AppDelegate {
public:
    std::vector<std::string> heard;
    std::shared_ptr<TouchNotes> screen = std::make_shared<TouchNotes>();

    void initGLContextAttrs(GLContextAttrs&) override {}
    bool applicationDidFinishLaunching() override {
        GLView::create("probe");
        screen->setTouchEnabled(true);
        auto scene = Scene::create();
        scene->addChild(screen);
        Director::get().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        heard.push_back("background");
        Director::get().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        heard.push_back("foreground");
        Director::get().startAnimation();
    }
    void applicationWillTerminate() override { heard.push_back("terminate"); }
};

RunOptions optionsWithScript(const std::string& script) {
    RunOptions options;
    options.layoutSize = {1136, 640};  // the game gives its own
    options.assetRoot = LAPTAP_ASSET_DIR;
    if (!script.empty()) {
        options.test.scriptFile = scratch::freshDir("run-loop") + "/script.txt";
        std::ofstream(options.test.scriptFile) << script;
    }
    return options;
}

}  // namespace

TEST(RunLoop, EachStepIsOneTurnAndTheHostsQuitEndsTheRun) {
    ProbeApp app;
    CallbackHost host;
    RunOptions options = optionsWithScript("");
    TestHarness harness(options.test);
    ASSERT_TRUE(harness.open());
    RunLoop loop(app, host, harness, options);
    ASSERT_TRUE(loop.launch());
    EXPECT_EQ(GLView::host(), &host);
    EXPECT_EQ(host.calls, std::vector<std::string>{"open probe"});
    host.calls.clear();

    for (long long turn = 1; turn <= 3; ++turn) {
        ASSERT_TRUE(loop.step());
        EXPECT_EQ(loop.frame(), turn) << "one game frame a turn where frames do not follow the clock";
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pump", "end", "pump", "end", "pump", "end"}));

    // Hidden: the game stops animating, and the turns go on without frames.
    host.waiting.push_back([](HostEvents& e) { e.backgroundChanged(true); });
    ASSERT_TRUE(loop.step());
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(host.calls.back(), "end, not animating");
    host.waiting.push_back([](HostEvents& e) { e.backgroundChanged(false); });
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(host.calls.back(), "end");

    host.calls.clear();
    host.waiting.push_back([](HostEvents& e) { e.quitRequested(); });
    EXPECT_FALSE(loop.step());
    const long long frames = loop.frame();
    EXPECT_FALSE(loop.step()) << "a run that ended stays ended";
    EXPECT_EQ(loop.frame(), frames);
    loop.finish();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pump", "renderer gone", "close"}))
        << "the renderer goes before the view";
    EXPECT_EQ(app.heard, (std::vector<std::string>{"background", "foreground", "terminate"}));
}

// A script's touches are in window points; on a host whose drawable has two
// pixels a point they land where the player's finger would. Keys go through
// the host (its own keys first), focus and background to the delegate.
TEST(RunLoop, TheScriptDrivesTheGameThroughTheHost) {
    ProbeApp app;
    CallbackHost host;
    RunOptions options = optionsWithScript(
        "1 down 142 80\n"
        "1 up 142 80\n"
        "2 key F11\n"
        "3 blur\n"
        "4 focus\n"
        "5 quit\n");
    TestHarness harness(options.test);
    ASSERT_TRUE(harness.open());
    RunLoop loop(app, host, harness, options);
    ASSERT_TRUE(loop.launch());
    while (loop.step()) {
    }
    loop.finish();
    EXPECT_EQ(loop.frame(), 5);

    // (142, 80) points from the top left: a quarter across, a quarter down,
    // in the 1136x640 view whose origin is at the bottom left.
    ASSERT_EQ(app.screen->began.size(), 1u);
    EXPECT_FLOAT_EQ(app.screen->began[0].x, 284);
    EXPECT_FLOAT_EQ(app.screen->began[0].y, 480);
    const std::string f11 = "key " + std::to_string(SDLK_F11) + " down";
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), f11), host.calls.end())
        << "F11 reached the host";
    EXPECT_EQ(app.heard, (std::vector<std::string>{"background", "foreground", "terminate"}));
}
