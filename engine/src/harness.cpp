/*
 * Carries one run's script, captures and figures from start to end. open comes first: it loads the
 * script that the later calls play, and they do nothing with a script that was not given.
 * playFrame acts on a frame's commands and queues its captures; captureFrames writes that queue
 * out and empties it. The note and sample calls gather figures as frames go by, and printStats
 * reads them once the run is over.
 */
#include "harness.h"

#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/host.h"
#include "engine/log.h"
#include "captures.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace eng {

namespace {

using Clock = std::chrono::steady_clock;
// Set while static objects are initialised, so the launch time includes work done before open. A
// steady clock keeps wall clock changes out of it.
const Clock::time_point kProcessStart = Clock::now();

}  // namespace

TestHarness::~TestHarness() {
    if (traceOpen_) trace::close();
}

// The script goes first, so a bad one ends the run before a trace is opened. With neither file
// named this succeeds and script_ stays null, which setUpDone and playFrame test for.
bool TestHarness::open() {
    if (!options_.scriptFile.empty()) {
        std::string error;
        script_ = ScriptReader::openFile(options_.scriptFile, error);
        // A set line must name a global and a value it can take.
        auto validSet = [&](const ScriptCommand& c, std::string& why) {
            if (c.kind != ScriptCommand::Kind::Set) return true;
            if (!options_.setGlobal) why = "nothing can be set in this run";
            // With no setGlobal the line is refused here; playFrame calls it without a test and
            // relies on that. The flag is false for this check and true when the line is played.
            return options_.setGlobal && options_.setGlobal(c.name, c.value, false, why);
        };
        // Either step leaves its reason in the same string: openFile when there is no script,
        // check when a line is wrong.
        if (!script_ || !script_->check(error, validSet)) {
            logError("%s", printable(error, 1024).c_str());
            return false;
        }
    }
    if (!options_.traceFile.empty()) {
        if (!trace::open(options_.traceFile)) {
            logError("cannot write trace %s", printable(options_.traceFile).c_str());
            return false;
        }
        // Set only after a successful open, so the destructor closes no trace this harness did not
        // open.
        traceOpen_ = true;
    }
    return true;
}

void TestHarness::setUpDone() {
    if (!script_) return;
    // Every command of frame 0 is written as a state dump without a look at its kind, so the
    // script must hold nothing else there. These are written at once, not queued.
    for (const ScriptCommand& c : script_->frameCommands(0)) {
        writeState(c.file, 0, options_.writeGlobals);
        if (options_.captured) options_.captured(c.file);
    }
}

namespace {

// The down, move or up lines of one frame as one touch set. The script's
// touches are in window points; the input takes drawable pixels.
void deliverTouchSet(const std::vector<ScriptCommand>& cmds, ScriptCommand::Kind kind, const Host& host,
                     InputRouter& input) {
    const Size points = host.windowPoints(), pixels = host.drawablePixels();
    // Each axis has its own scale: 400 points over 800 pixels gives 2, so a touch at x 100 arrives
    // at 200. A view with no width or height keeps the script's numbers and avoids a division by
    // zero.
    const float sx = points.width > 0 ? pixels.width / points.width : 1;
    const float sy = points.height > 0 ? pixels.height / points.height : 1;
    std::vector<InputRouter::Pointer> set;
    for (const ScriptCommand& c : cmds)
        if (c.kind == kind) set.push_back({c.id, c.x * sx, c.y * sy});
    if (kind == ScriptCommand::Kind::Down) input.down(set);
    else if (kind == ScriptCommand::Kind::Move) input.move(set);
    else input.up(set);
}

}  // namespace

// One frame's commands, in file order; its down, move and up lines each
// arrive as one touch set, where the first of them stands.
void TestHarness::playFrame(long long frame, Host& host, HostEvents& events) {
    if (!script_) return;
    using Kind = ScriptCommand::Kind;
    const std::vector<ScriptCommand>& cmds = script_->frameCommands(frame);
    bool delivered[3] = {};
    bool padPressed = false;
    for (const ScriptCommand& c : cmds) {
        switch (c.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up: {
            int k = c.kind == Kind::Down ? 0 : c.kind == Kind::Move ? 1 : 2;
            // The first line of a kind delivers all of that kind. For down 1, move 1, down 2, the
            // first line sends both downs, the second sends the move, and the third finds its flag
            // set and sends nothing.
            if (!delivered[k]) deliverTouchSet(cmds, c.kind, host, events.input());
            delivered[k] = true;
            break;
        }
        case Kind::KeyBack: Director::get().keyReleased(Key::Back); break;
        case Kind::KeyDown:
        // Goes through the host, so its own shortcuts apply, such as the desktop's fullscreen
        // keys; the back key above goes straight to the director.
        case Kind::KeyUp: host.key(c.key, c.kind == Kind::KeyDown, events); break;
        case Kind::PadDown:
        case Kind::PadUp:
            host.pressTestPad(c.pad, c.kind == Kind::PadDown);
            padPressed = true;
            break;
        case Kind::Resize:
            // The view is told only when the host accepts the new size.
            if (host.resizeWindow(int(c.x), int(c.y))) events.viewResized();
            break;
        case Kind::Blur: events.focusChanged(false); break;
        case Kind::Focus: events.focusChanged(true); break;
        case Kind::Background: events.backgroundChanged(true); break;
        case Kind::Foreground: events.backgroundChanged(false); break;
        case Kind::Quit: events.quitRequested(); break;
        case Kind::Set: {
            std::string unused;  // checked before the run
            options_.setGlobal(c.name, c.value, true, unused);
            break;
        }
        case Kind::Shot:
        case Kind::State:
        case Kind::Stain: captures_.push_back(c); break;
        }
    }
    // The test pad's presses come as the host's events on its next pump:
    // they arrive in this frame, before its step.
    if (padPressed) host.pumpEvents(events);
}

void TestHarness::captureFrames() {
    for (const ScriptCommand& c : captures_) {
        // A state dump carries the frame its command came from, since captures of several frames
        // may be waiting. A stain is skipped when there is no Gfx.
        if (c.kind == ScriptCommand::Kind::Shot) writeShot(c.file, c.wholeWindow);
        else if (c.kind == ScriptCommand::Kind::State) writeState(c.file, c.frame, options_.writeGlobals);
        else if (Gfx* gfx = Director::get().gfx()) stainPixel(*gfx, c.x, c.y);
        // A stain leaves no file to report.
        if (c.kind != ScriptCommand::Kind::Stain && options_.captured) options_.captured(c.file);
    }
    captures_.clear();
}

void TestHarness::noteUpdate(double ms) {
    if (options_.stats) frameStats_.addUpdate(ms);
}

void TestHarness::noteDraw(long long frame, double ms) {
    if (!options_.stats) return;
    Director& director = Director::get();
    Gfx* gfx = director.gfx();
    FrameStats fs = gfx ? gfx->frameStats() : FrameStats{};
    const long long full = director.redrawCounts().full;
    // The director's count is a running total, so a rise since the last noted draw marks this one
    // as full: from 7 to 8 it is full, and if the next draw still finds 8 it is not.
    frameStats_.addDraw(frame, ms, fs.drawCalls, fs.triangles, full > fullFrames_, director.runningScene());
    fullFrames_ = full;
}

void TestHarness::noteDrawn() {
    if (firstFrameDrawn_) return;
    firstFrameDrawn_ = true;
    launchMs_ = std::chrono::duration<double, std::milli>(Clock::now() - kProcessStart).count();
    // Copied now, so that decodes after the first frame stay out of the launch figures.
    firstFrameDecodes_ = Director::get().assets().decodeCounts();
}

void TestHarness::sampleMemory(long long frame, bool stepped, const Scene* running) {
    if (!options_.stats) return;
    if (stepped) {
        privatePeak_.sample(frame);
        screenMemory_.sample(frame, running);
    }
    // Tested even when nothing was stepped, so a repeated call at this frame replaces the reading.
    // A shorter run keeps -1, and printStats leaves the line out.
    if (frame == 3600) {
        privateFirstMinuteKb_ = privateMemoryKb();
        privatePeak_.note(frame, privateFirstMinuteKb_);
    }
}

void TestHarness::printStats(long long frames) {
    if (!options_.stats) return;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("stats: frames %lld\n", frames);
    std::printf("stats: launch to first frame %.1f ms\n", launchMs_);
    std::printf("stats: images by the first frame: %d decoded ahead, %d on the spot, %d decoded for nothing\n",
                firstFrameDecodes_.ahead, firstFrameDecodes_.onTheSpot, firstFrameDecodes_.unused);
    frameStats_.print();
    const Director::RedrawCounts& rc = Director::get().redrawCounts();
    // The three kinds add up to the frames drawn: 30 partial, 60 full and 10 over a kept picture
    // make 100, so 30.0 % in part. With none drawn the share prints as 0.
    long long drawn = rc.partial + rc.full + rc.over;
    std::printf("stats: frames drawn in part %lld, in full %lld (%.1f %% in part), over a kept picture %lld; "
                "in full over a kept backdrop %lld\n",
                rc.partial, rc.full, drawn ? 100.0 * double(rc.partial) / double(drawn) : 0.0, rc.over,
                rc.fullOverKept);
    if (options_.checkRedraw) std::printf("stats: redraw checks %lld, differing %lld\n", rc.checked, rc.differing);
    // Linux gives ru_maxrss in kilobytes: 204800 prints as 200.0 MB.
    std::printf("stats: peak resident memory %.1f MB\n", ru.ru_maxrss / 1024.0);
    long privateKb = privateMemoryKb();
    // The closing reading must be noted before the peak is printed below, or the peak would miss
    // it.
    privatePeak_.note(frames, privateKb);
    if (privateFirstMinuteKb_ >= 0)
        std::printf("stats: private memory after the first minute %.1f MB\n", privateFirstMinuteKb_ / 1024.0);
    if (privateKb >= 0) std::printf("stats: private memory at the end %.1f MB\n", privateKb / 1024.0);
    if (privatePeak_.kb() >= 0)
        std::printf("stats: private memory at its peak %.1f MB, after frame %lld\n", privatePeak_.kb() / 1024.0,
                    privatePeak_.frame());
    screenMemory_.print();
    std::fflush(stdout);
}

}  // namespace eng
