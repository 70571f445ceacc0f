// The fixed-step run loop, one turn at a time: a host that owns its loop (the
// desktop) calls step() until it says the run is over; a host that cannot
// block (a browser) calls it from its frame callback. Each turn takes the
// host's events, plays the game frames that real time asks for (one a turn
// offscreen) with the test harness's commands, draws, captures and ends the
// frame through the host.
//
// A host's runApplication, in either kind:
//
//   TestHarness harness(options.test);  // the script and the trace, checked first
//   if (!harness.open()) return 2;
//   SomeHost host(options.host, harness.usesPad());
//   RunLoop loop(app, host, harness, options);
//   if (!loop.launch()) return 1;
//   while (loop.step()) {}  // or step() from each frame callback
//   loop.finish();          // once step() said the run is over
//
// A stepped host keeps these objects alive between its callbacks (under
// emscripten, a simulated infinite loop keeps this very stack).
#pragma once

#include "engine/app.h"
#include "engine/host.h"

#include <chrono>
#include <memory>
#include <string>

namespace eng {

class Gfx;
class TestHarness;

class RunLoop : public HostEvents {
public:
    RunLoop(AppDelegate& app, Host& host, TestHarness& harness, const RunOptions& options);
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The delegate's launch, which opens the view (or the loop opens one
    // after it), then frame 0's captures. False (said on stderr) when the
    // launch failed: the run ends with status 1 and no finish().
    bool launch();
    // One turn of the loop; false once the run is over.
    bool step();
    // The end of a run: the delegate hears it, the figures are printed, the
    // scene, the renderer and the view go.
    void finish();

    // The view the delegate asks for: opened once.
    void openView(const std::string& title);
    bool viewOpen() const { return viewOpen_; }
    const std::string& title() const { return title_; }
    long long frame() const { return frame_; }
    Host& host() { return host_; }

    // What the host reports.
    InputRouter& input() override { return input_; }
    void viewResized() override;
    void focusChanged(bool focused) override;
    void backgroundChanged(bool background) override;
    void quitRequested() override { quit_ = true; }

private:
    using Clock = std::chrono::steady_clock;
    // How many game frames this turn covers: one, or as many as real time
    // needs when paced (a 120 Hz display still steps 60 a second).
    int framesDue();
    // Plays up to `count` frames; true when one of them stepped the game.
    bool playFrames(int count);
    void draw();
    // The view rectangle and size from the host's drawable.
    void takeViewSize();

    AppDelegate& app_;
    Host& host_;
    TestHarness& harness_;
    RunOptions options_;
    std::unique_ptr<Gfx> gfx_;
    InputRouter input_;
    bool viewOpen_ = false;
    std::string title_;
    long long frame_ = 0;
    bool quit_ = false;
    Clock::time_point lastTime_;
    double carry_ = 0;
};

}  // namespace eng
