/*
 * Drives one run from launch to finish: each step lets the host deliver events, plays the frames
 * that are due, draws at most one picture and ends the frame with the host. The running loop
 * registers itself in gCurrent, through which the GLView functions reach it, so one run is under
 * way at a time. launch comes first, then step until it returns false, then finish.
 */
#include "run_loop.h"

#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "engine/product.h"
#include "harness.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace eng {

namespace {

RunLoop* gCurrent = nullptr;

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The part of a window the game draws in: all of it when stretched, else the
// largest rectangle of the layout's shape, centred, with bars beside or above.
Rect fitView(const RunOptions& o, int w, int h) {
    if (o.stretch) return {0, 0, float(w), float(h)};
    // The full width is tried first: a 1280x720 layout in a 1920x1200 window gives 1920x1080 with
    // 60 above and below. In a 2000x720 window that would need a height of 1125, so the height
    // rules instead: 1280x720 with 360 at each side.
    const double aspect = double(o.layoutSize.width) / o.layoutSize.height;
    int vw = w, vh = int(std::lround(w / aspect));
    if (vh > h) {
        vh = h;
        vw = std::min(w, int(std::lround(h * aspect)));
    }
    return {float((w - vw) / 2), float((h - vh) / 2), float(vw), float(vh)};
}

}  // namespace

Host* GLView::host() { return gCurrent ? &gCurrent->host() : nullptr; }

bool GLView::exists() { return gCurrent && gCurrent->viewOpen(); }

const std::string& GLView::title() {
    // Never freed, so the returned reference holds even while statics are being destroyed.
    static const std::string& none = *new std::string;
    return gCurrent ? gCurrent->title() : none;
}

void GLView::create(const std::string& title) {
    assert(gCurrent && "a GL view is created while a run is under way");
    if (gCurrent) gCurrent->openView(title);
}

RunLoop::RunLoop(AppDelegate& app, Host& host, TestHarness& harness, const RunOptions& options)
    : app_(app), host_(host), harness_(harness), options_(options), input_(options.actions) {
    assert(!gCurrent && "one run at a time");
    gCurrent = this;
}

// After finish gfx_ is null, so the Director is not shut down a second time here.
RunLoop::~RunLoop() {
    // A launch that failed: the GPU's objects still go while the context is there.
    if (gfx_) {
        Director::get().shutdown();
        Director::get().setGfx(nullptr);
    }
    if (gCurrent == this) gCurrent = nullptr;
}

bool RunLoop::launch() {
    Director& director = Director::get();
    assert(options_.layoutSize.width > 0 && options_.layoutSize.height > 0 && "the game gives its layout size");
    director.setLayoutSize(options_.layoutSize);
    Size points = host_.windowPoints(), pixels = host_.drawablePixels();
    director.setWindowSize(points, pixels);
    director.assets().setRoot(options_.assetRoot);
    if (!app_.applicationDidFinishLaunching()) {
        logError("launching failed");
        return false;
    }
    // The app may have opened its view while launching, through GLView::create; this is for one
    // that did not.
    if (!viewOpen_) openView(productName());
    director.setRedrawCheck(harness_.options().checkRedraw);
    DrawList::drawHulls(!harness_.options().wholeQuads);
    harness_.setUpDone();
    // Set last, so that time spent loading is not owed as frames.
    lastTime_ = Clock::now();
    return true;
}

void RunLoop::openView(const std::string& title) {
    if (viewOpen_) return;
    viewOpen_ = true;
    title_ = title;
    GLContextAttrs attrs;
    app_.initGLContextAttrs(attrs);
    gfx_ = host_.openView(title, attrs);
    takeViewSize();
    Director::get().setGfx(gfx_.get());
    Director::get().setHasView(true);
}

// The screens see the layout's own size in the view rectangle (the picture is
// scaled to it), or, stretched, the whole window as it was when they were made.
void RunLoop::takeViewSize() {
    Size px = host_.drawablePixels();
    Rect view = fitView(options_, int(px.width), int(px.height));
    Size viewSize = options_.stretch ? Size{view.width, view.height} : options_.layoutSize;
    Director::get().setWindowView(px, view, viewSize);
}

void RunLoop::viewResized() {
    takeViewSize();
    app_.applicationWindowChanged(host_.windowPoints(), host_.isFullscreen());
}

void RunLoop::focusChanged(bool focused) {
    if (focused) {
        input_.focusRegained();
        app_.applicationDidRegainFocus();
    } else {
        app_.applicationDidLoseFocus();
    }
}

void RunLoop::backgroundChanged(bool background) {
    if (background) app_.applicationDidEnterBackground();
    else app_.applicationWillEnterForeground();
}

int RunLoop::framesDue() {
    if (!host_.paced()) return 1;
    auto now = Clock::now();
    // At an interval of 1/60 s, 0.04 s gives 2 frames and carries about 0.007 s over to the next
    // turn. The cap keeps a long stall from being replayed in full: one turn adds at most 0.25 s,
    // or 15 such frames.
    carry_ += std::min(0.25, std::chrono::duration<double>(now - lastTime_).count());
    lastTime_ = now;
    const double interval = Director::get().animationInterval();
    int frames = int(carry_ / interval);
    carry_ -= frames * interval;
    // The first turn plays at least one frame, however little time has passed since launch.
    if (frame_ == 0) frames = std::max(frames, 1);
    return frames;
}

bool RunLoop::playFrames(int count) {
    Director& director = Director::get();
    bool stepped = false;
    for (int f = 0; f < count && !quit_ && !director.isEnded(); ++f) {
        ++frame_;
        trace::setFrame(uint64_t(frame_));
        harness_.playFrame(frame_, host_, *this);
        if (director.isEnded()) break;
        if (director.isAnimating()) {
            auto t0 = Clock::now();
            director.step();
            stepped = true;
            harness_.noteUpdate(ms(Clock::now() - t0));
        }
        // Reached also while the director is not animating: such a frame is still counted and told
        // to the input, but with no step in the whole turn nothing is drawn.
        input_.framePlayed();
        if (harness_.lastFrame(frame_)) quit_ = true;
    }
    return stepped;
}

void RunLoop::draw() {
    Director& director = Director::get();
    auto t0 = Clock::now();
    // Age 0 stands for a buffer of unknown contents, which RedrawPlanner answers with a full
    // redraw.
    director.render(harness_.options().fullRedraw ? 0 : host_.backBufferAge());
    // Where nothing waits for a swap, the driver would queue frame after
    // frame without a wait. Timings want it too.
    if ((harness_.wantsStats() || !host_.showsFrames()) && director.gfx()) director.gfx()->finish();
    harness_.noteDraw(frame_, ms(Clock::now() - t0));
    harness_.noteDrawn();
}

bool RunLoop::step() {
    Director& director = Director::get();
    if (quit_ || director.isEnded()) return false;
    host_.pumpEvents(*this);
    if (quit_) return false;
    const bool stepped = playFrames(framesDue());
    if (director.isEnded()) return false;
    // Several frames due in one turn share one draw, which shows the state after the last.
    if (stepped) draw();
    // Captures show the end of their frame: the picture drawn after it.
    harness_.captureFrames();
    harness_.sampleMemory(frame_, stepped, director.runningScene());
    host_.endFrame(director.isAnimating());
    if (stepped) director.releaseFreedMemory();
    return !quit_ && !director.isEnded();
}

void RunLoop::finish() {
    Director& director = Director::get();
    app_.applicationWillTerminate();
    harness_.printStats(frame_);
    // The order matters: the Director shuts down and drops its pointer while the GPU object still
    // exists, then that object goes, and the host closes last.
    director.shutdown();
    director.setGfx(nullptr);
    gfx_.reset();
    host_.close();
}

}  // namespace eng
