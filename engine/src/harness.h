// The test harness: what a run does for its tests and measurements, apart
// from any host. It reads the script a frame at a time and plays each frame's
// commands through the host contract (touches, keys, pads, resizes, focus,
// background, quit), writes the captures at the end of their frame, keeps
// the trace open, stops the run after --frames, and gathers the figures of
// --stats (frame timings, launch, memory) to print when the run ends.
#pragma once

#include "engine/app.h"
#include "engine/assets.h"
#include "memory_stats.h"
#include "run_stats.h"
#include "script.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Host;
class HostEvents;
class Scene;

class TestHarness {
public:
    explicit TestHarness(const HarnessOptions& options) : options_(options) {}
    ~TestHarness();

    // Opens the script (checked whole first) and the trace; false with one
    // line on stderr when either cannot be (the run stops with status 2).
    bool open();
    const HarnessOptions& options() const { return options_; }
    // Whether the script presses a pad (the host then opens its pads).
    bool usesPad() const { return script_ && script_->usesPad(); }

    // Frame 0: the state dumps right after set-up, before the first step.
    void setUpDone();
    // The start of frame `frame`: its commands, in file order; the captures
    // among them wait for captureFrame.
    void playFrame(long long frame, Host& host, HostEvents& events);
    // Whether the run has had all the frames --frames gives it.
    bool lastFrame(long long frame) const { return options_.frames >= 0 && frame >= options_.frames; }
    // The captures of the frames just played: the picture drawn after them.
    void captureFrames();

    bool wantsStats() const { return options_.stats; }
    void noteUpdate(double ms);
    // The draw that ends frame `frame` (the last one stepped).
    void noteDraw(long long frame, double ms);
    // A frame was drawn; the first one fixes the launch time and how its
    // images were decoded.
    void noteDrawn();
    // Every frame stepped, outside its timings, and before freed pages go back.
    void sampleMemory(long long frame, bool stepped, const Scene* running);
    // The figures of the run, on stdout.
    void printStats(long long frames);

private:
    HarnessOptions options_;
    std::unique_ptr<ScriptReader> script_;
    std::vector<ScriptCommand> captures_;
    bool traceOpen_ = false;

    bool firstFrameDrawn_ = false;
    double launchMs_ = 0;
    Assets::DecodeCounts firstFrameDecodes_;
    long privateFirstMinuteKb_ = -1;
    PrivatePeak privatePeak_;
    ScreenMemory screenMemory_;
    RunStats frameStats_;
    long long fullFrames_ = 0;  // frames drawn in full when the last draw was noted
};

}  // namespace eng
