// The desktop host: SDL2 window or offscreen surface, GLES 2 context, input
// mapping, the fixed-step loop, and the test surface (script, stats; the
// captures are in captures.cpp).
#include "engine/app.h"

#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "captures.h"
#include "quit_signals.h"
#include "gamepad.h"
#include "run_stats.h"
#include "script.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace eng {

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kProcessStart = Clock::now();

struct HostState {
    RunOptions options;
    AppDelegate* app = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Gfx> gfx;
    std::string title;
    bool viewCreated = false;
    Gamepads pads;
    bool altDown = false;
    int windowedW = 0, windowedH = 0;  // the window's size before fullscreen
};

HostState gHost;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kMouseTouch = 0;  // the left mouse button is one finger

// The part of a window the game draws in: all of it when stretched, else the
// largest rectangle of the layout's shape, centred, with bars beside or above.
Rect fitView(int w, int h) {
    const RunOptions& o = gHost.options;
    if (o.stretch) return {0, 0, float(w), float(h)};
    const double aspect = double(o.layoutSize.width) / o.layoutSize.height;
    int vw = w, vh = int(std::lround(w / aspect));
    if (vh > h) {
        vh = h;
        vw = std::min(w, int(std::lround(h * aspect)));
    }
    return {float((w - vw) / 2), float((h - vh) / 2), float(vw), float(vh)};
}

// The screens see the layout's own size in the rectangle (the picture is
// scaled to it), or, stretched, the whole window as it was when they were made.
void takeWindowSize(int w, int h) {
    Rect view = fitView(w, h);
    Size viewSize = gHost.options.stretch ? Size{view.width, view.height} : gHost.options.layoutSize;
    Director::get().setWindowView({float(w), float(h)}, view, viewSize);
}

// Window points to pixels: the same on desktop (no high-DPI drawable).
void takeWindowSize() {
    int w = gHost.options.width, h = gHost.options.height;
    if (gHost.window && gHost.context) SDL_GL_GetDrawableSize(gHost.window, &w, &h);
    takeWindowSize(w, h);
}

SDL_Window* openWindow(int w, int h) {
    const RunOptions& o = gHost.options;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.headless) flags |= SDL_WINDOW_HIDDEN;
    else flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return SDL_CreateWindow(gHost.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
}

// A new window size, as a player's drag or a script asks. The offscreen
// surface cannot grow, so headless runs move the context to a new one.
void resizeWindow(int w, int h) {
    if (!gHost.window || !gHost.context) {
        takeWindowSize(w, h);
        return;
    }
    if (gHost.options.headless) {
        SDL_Window* fresh = openWindow(w, h);
        if (!fresh || SDL_GL_MakeCurrent(fresh, gHost.context) != 0) {
            logWarning("GL: cannot resize the offscreen surface to %dx%d (%s)", w, h, SDL_GetError());
            if (fresh) SDL_DestroyWindow(fresh);
            SDL_GL_MakeCurrent(gHost.window, gHost.context);
            return;
        }
        SDL_DestroyWindow(gHost.window);
        gHost.window = fresh;
    } else {
        SDL_SetWindowSize(gHost.window, w, h);
    }
    takeWindowSize();
}

void toggleFullscreen() {
    if (!gHost.window) return;
    bool full = (SDL_GetWindowFlags(gHost.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) SDL_GetWindowSize(gHost.window, &gHost.windowedW, &gHost.windowedH);
    if (SDL_SetWindowFullscreen(gHost.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logWarning("GL: cannot switch fullscreen %s (%s)", full ? "off" : "on", SDL_GetError());
    } else if (full && gHost.windowedW > 0) {
        // Back to the window's own size: without a window manager nobody else restores it.
        SDL_SetWindowSize(gHost.window, gHost.windowedW, gHost.windowedH);
    }
    takeWindowSize();
}

// Losing the window's focus is going to the background; regaining it, coming back.
void windowFocus(bool focused) {
    if (!gHost.app) return;
    if (focused) gHost.app->applicationWillEnterForeground();
    else gHost.app->applicationDidEnterBackground();
}

// A key from SDL or the script: the host's own keys first (fullscreen), the
// rest to the input mapping.
void hostKey(SDL_Keycode k, bool down, TouchInput& touches) {
    if (k == SDLK_LALT || k == SDLK_RALT) gHost.altDown = down;
    if (down && (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && gHost.altDown))) {
        toggleFullscreen();
        return;
    }
    touches.key(k, down);
}

void handleEvent(const SDL_Event& e, TouchInput& touches, bool& quit) {
    Size win = gHost.window ? Director::get().windowPixels() : Director::get().winSize();
    if (gHost.pads.handleEvent(e, touches)) return;
    switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            touches.down(kMouseTouch, float(e.button.x), float(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
            touches.move(kMouseTouch, float(e.motion.x), float(e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            touches.up(kMouseTouch, float(e.button.x), float(e.button.y));
        break;
    case SDL_FINGERDOWN:
        touches.down(int(e.tfinger.fingerId % 1000) + 1, e.tfinger.x * win.width, e.tfinger.y * win.height);
        break;
    case SDL_FINGERMOTION:
        touches.move(int(e.tfinger.fingerId % 1000) + 1, e.tfinger.x * win.width, e.tfinger.y * win.height);
        break;
    case SDL_FINGERUP:
        touches.up(int(e.tfinger.fingerId % 1000) + 1, e.tfinger.x * win.width, e.tfinger.y * win.height);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!e.key.repeat) hostKey(e.key.keysym.sym, e.type == SDL_KEYDOWN, touches);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST: windowFocus(false); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED: windowFocus(true); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: takeWindowSize(); break;
        default: break;
        }
        break;
    default: break;
    }
}

// One frame's script commands, in file order; its down, move and up lines
// each arrive as one touch set, where the first of them stands.
void runScriptFrame(const std::vector<ScriptCommand>& cmds, TouchInput& touches, bool& quit,
                    std::vector<ScriptCommand>& captures) {
    using Kind = ScriptCommand::Kind;
    bool delivered[3] = {};
    bool padPressed = false;
    for (const ScriptCommand& c : cmds) {
        switch (c.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up: {
            int k = c.kind == Kind::Down ? 0 : c.kind == Kind::Move ? 1 : 2;
            if (delivered[k]) break;
            delivered[k] = true;
            std::vector<TouchInput::Pointer> set;
            for (const ScriptCommand& o : cmds)
                if (o.kind == c.kind) set.push_back({o.id, o.x, o.y});
            if (k == 0) touches.down(set);
            else if (k == 1) touches.move(set);
            else touches.up(set);
            break;
        }
        case Kind::KeyBack: Director::get().keyReleased(Key::Back); break;
        case Kind::KeyDown:
        case Kind::KeyUp: hostKey(c.key, c.kind == Kind::KeyDown, touches); break;
        case Kind::PadDown:
        case Kind::PadUp:
            gHost.pads.pressVirtual(c.pad, c.kind == Kind::PadDown);
            padPressed = true;
            break;
        case Kind::Resize: resizeWindow(int(c.x), int(c.y)); break;
        case Kind::Blur: windowFocus(false); break;
        case Kind::Focus: windowFocus(true); break;
        case Kind::Background: gHost.app->applicationDidEnterBackground(); break;
        case Kind::Foreground: gHost.app->applicationWillEnterForeground(); break;
        case Kind::Quit: quit = true; break;
        case Kind::Set: {
            std::string unused;  // checked before the run
            gHost.options.setGlobal(c.name, c.value, true, unused);
            break;
        }
        case Kind::Shot:
        case Kind::State:
        case Kind::Stain: captures.push_back(c); break;
        }
    }
    // SDL turns the virtual pad's presses into events on its next pump: they
    // arrive in this frame, before its step.
    if (padPressed) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, touches, quit);
    }
}

// How many frames ago the window's back buffer was drawn, where EGL can tell
// (EGL_EXT_buffer_age); 0 when it cannot, and the frame is drawn in full.
int windowBufferAge() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY) return 0;
    static EGLDisplay checked = EGL_NO_DISPLAY;
    static bool offered = false;
    if (checked != display) {
        checked = display;
        const char* ext = eglQueryString(display, EGL_EXTENSIONS);
        offered = ext && std::strstr(ext, "EGL_EXT_buffer_age");
    }
    EGLint age = 0;
    if (!offered || !eglQuerySurface(display, eglGetCurrentSurface(EGL_DRAW), EGL_BUFFER_AGE_EXT, &age)) return 0;
    return int(age);
}

// The process's own memory (kB): the pages it has written, from
// /proc/self/smaps_rollup; -1 where the kernel does not say. Clean private
// pages are left out: they are library pages that no other process happens to
// map at the moment, and they come and go with the other processes.
long privateMemoryKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "Private_Dirty: %ld kB", &kb) == 1) return kb;
    }
    return -1;
}

// The process's anonymous resident memory (kB), from /proc/self/statm: the
// kernel's own counters, read in microseconds where smaps_rollup walks every
// mapping (close to a millisecond with the driver loaded). -1 where unknown.
long anonymousMemoryKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0, shared = 0;
    if (!(in >> size >> resident >> shared)) return -1;
    return (resident - shared) * (sysconf(_SC_PAGESIZE) / 1024);
}

// The highest private memory of a run: counted again (dearly) whenever the
// cheap count of anonymous pages passes its last high by a step, so it comes
// within that step of the true peak at a few readings a run.
class PrivatePeak {
public:
    void sample(long long frame) {
        const long anonymous = anonymousMemoryKb();
        if (anonymous < 0 || anonymous < highAnonymousKb_ + kStepKb) return;
        highAnonymousKb_ = anonymous;
        note(frame, privateMemoryKb());
    }
    // A count taken anyway (at the end of the run, after its first minute).
    void note(long long frame, long kb) {
        if (kb <= peakKb_) return;
        peakKb_ = kb;
        frame_ = frame;
    }
    long kb() const { return peakKb_; }
    long long frame() const { return frame_; }

private:
    static constexpr long kStepKb = 64;
    long highAnonymousKb_ = -kStepKb;
    long peakKb_ = -1;
    long long frame_ = 0;
};

// Private memory on each screen a run went through, counted every half second
// (a count costs up to a millisecond): the last count before the screen went,
// so a path through the screens shows what piles up on the way.
class ScreenMemory {
public:
    void sample(long long frame, const Scene* scene) {
        if (scene != scene_) {
            scene_ = scene;
            Layer* layer = scene ? scene->screenLayer() : nullptr;
            if (screens_.size() < kMaxScreens) screens_.push_back({layer ? layer->className() : "Scene", -1});
            else ++untold_;
            next_ = frame;  // and once on the new screen's first frame
        }
        if (frame < next_) return;
        next_ = frame + kEvery;
        if (untold_ == 0) screens_.back().kb = privateMemoryKb();
    }
    void print() const {
        if (screens_.empty()) return;
        std::printf("stats: private memory on each screen, last counted before it went:");
        for (const Screen& s : screens_) std::printf(" %s %.1f MB", s.name.c_str(), s.kb / 1024.0);
        if (untold_) std::printf(" and %lld more screens", untold_);
        std::printf("\n");
    }

private:
    static constexpr long long kEvery = 30;  // frames
    static constexpr size_t kMaxScreens = 64;
    struct Screen {
        std::string name;
        long kb;
    };
    std::vector<Screen> screens_;
    long long untold_ = 0;
    const Scene* scene_ = nullptr;
    long long next_ = 0;
};

// A quit asked for by SIGINT or SIGTERM, traced once.
bool quitOnSignal() {
    int sig = QuitSignals::raised();
    if (!sig) return false;
    trace::event("quit_signal", {{"signal", sig == SIGINT ? "SIGINT" : "SIGTERM"}});
    return true;
}

}  // namespace

bool GLView::exists() { return gHost.viewCreated; }

const std::string& GLView::title() { return gHost.title; }

void GLView::create(const std::string& title) {
    if (gHost.viewCreated) return;
    gHost.viewCreated = true;
    gHost.title = title;
    Director& d = Director::get();
    const RunOptions& o = gHost.options;
    if (o.noRender) {
        gHost.gfx = createNullGfx();
        takeWindowSize(o.width, o.height);
        d.setGfx(gHost.gfx.get());
        d.setHasView(true);
        return;
    }
    GLContextAttrs attrs;
    if (gHost.app) gHost.app->initGLContextAttrs(attrs);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // EGL on X11 as well (as on a phone): it tells the age of each back
    // buffer, so a frame can redraw only what changed.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // No high-DPI drawable: the screens scale their layout by pixels and the
    // default camera maps points, so the two must be the same on desktop.
    gHost.window = openWindow(o.width, o.height);
    if (gHost.window) gHost.context = SDL_GL_CreateContext(gHost.window);
    if (!gHost.window || !gHost.context) {
        logWarning("GL: cannot open a %dx%d GL ES 2 surface (%s); running without drawing", o.width, o.height,
                   SDL_GetError());
        gHost.gfx = createNullGfx();
        takeWindowSize(o.width, o.height);
    } else {
        SDL_GL_SetSwapInterval(o.headless ? 0 : 1);
        takeWindowSize();
        gHost.gfx = createGlesGfx();
    }
    d.setGfx(gHost.gfx.get());
    d.setHasView(true);
}

int runApplication(AppDelegate& app, const RunOptions& options) {
#ifdef __GLIBC__
    // One heap for every thread: the driver's rasteriser threads each got an
    // arena of their own, whose freed pages stayed ours (1.3 MB in the garage),
    // for no frame time measured.
    mallopt(M_ARENA_MAX, 1);
#endif
    gHost.options = options;
    gHost.app = &app;
    Director& director = Director::get();
    director.setWindowSize({float(options.width), float(options.height)},
                           {float(options.width), float(options.height)});
    director.assets().setRoot(options.assetRoot);

    std::unique_ptr<ScriptReader> script;
    if (!options.scriptFile.empty()) {
        std::string error;
        script = ScriptReader::openFile(options.scriptFile, error);
        // A set line must name a global and a value it can take.
        auto validSet = [&](const ScriptCommand& c, std::string& why) {
            if (c.kind != ScriptCommand::Kind::Set) return true;
            if (!options.setGlobal) why = "nothing can be set in this run";
            return options.setGlobal && options.setGlobal(c.name, c.value, false, why);
        };
        if (!script || !script->check(error, validSet)) {
            std::fprintf(stderr, "laptap: %s\n", printable(error, 1024).c_str());
            return 2;
        }
    }
    if (!options.traceFile.empty() && !trace::open(options.traceFile)) {
        std::fprintf(stderr, "laptap: cannot write trace %s\n", printable(options.traceFile).c_str());
        return 2;
    }

    // From here on SIGINT and SIGTERM are a quit, in every mode.
    QuitSignals quitSignals;
    if (!options.noRender) {
        if (options.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr,
                         "laptap: no display found (%s); start one (e.g. Xvfb) or use --headless to draw offscreen\n",
                         SDL_GetError());
            return 1;
        }
        // With no display SDL falls back on its offscreen driver: a window
        // nobody could see. Only --headless (or SDL_VIDEODRIVER) asks for it.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (!options.headless && driver && (!asked || !*asked) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            std::fprintf(stderr, "laptap: no display found; start one (e.g. Xvfb) or use --headless to draw offscreen\n");
            return 1;
        }
    }

    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "laptap: launching failed\n");
        return 1;
    }
    if (!GLView::exists()) GLView::create("laptap");
    director.setRedrawCheck(options.checkRedraw);

    TouchInput touches;
    long long frame = 0;
    bool quit = false;
    bool firstFrameDrawn = false;
    double launchMs = 0;
    Assets::DecodeCounts firstFrameDecodes;
    long privateFirstMinuteKb = -1;
    PrivatePeak privatePeak;
    ScreenMemory screenMemory;
    RunStats frameStats;
    const bool paced = (!options.headless && !options.noRender) || options.realtime;
    auto lastTime = Clock::now();
    double carry = 0;
    // Pads in a window, or when the script presses one; never in the way of
    // the first frame.
    const bool padsWanted = (!options.headless && !options.noRender) || (script && script->usesPad());
    if (padsWanted) gHost.pads.startOpening(options.headless || options.noRender);
    static const std::vector<ScriptCommand> kNoCommands;
    auto commandsOf = [&](long long f) -> const std::vector<ScriptCommand>& {
        return script ? script->frameCommands(f) : kNoCommands;
    };
    // Frame 0: the state right after set-up, before the first step.
    for (const ScriptCommand& c : commandsOf(0)) writeState(c.file, 0, gHost.options.writeGlobals);

    while (!quit && !director.isEnded()) {
        if (quitOnSignal()) break;
        if (!options.noRender || padsWanted) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) handleEvent(e, touches, quit);
        }
        // How many game frames this turn of the loop covers: one, or as many as
        // real time needs when paced (a 120 Hz display still steps 60 a second).
        int frames = 1;
        if (paced) {
            auto now = Clock::now();
            carry += std::min(0.25, std::chrono::duration<double>(now - lastTime).count());
            lastTime = now;
            frames = int(carry / Director::kFrameTime);
            carry -= frames * double(Director::kFrameTime);
            if (frame == 0) frames = std::max(frames, 1);
        }
        std::vector<ScriptCommand> captures;
        bool stepped = false;
        for (int f = 0; f < frames && !quit && !director.isEnded(); ++f) {
            ++frame;
            trace::setFrame(uint64_t(frame));
            const std::vector<ScriptCommand>& cmds = commandsOf(frame);
            runScriptFrame(cmds, touches, quit, captures);
            if (director.isEnded()) break;
            if (director.isAnimating()) {
                auto t0 = Clock::now();
                director.step();
                stepped = true;
                if (options.stats) frameStats.addUpdate(ms(Clock::now() - t0));
            }
            if (options.frames >= 0 && frame >= options.frames) quit = true;
        }
        if (director.isEnded()) break;
        if (stepped) {
            auto t1 = Clock::now();
            // Offscreen, nothing is ever swapped: the surface keeps the last frame.
            int bufferAge = options.fullRedraw ? 0 : options.headless ? 1 : windowBufferAge();
            director.render(bufferAge);
            // Offscreen nothing waits for a swap: without a wait the driver would
            // queue frame after frame. Timings want it too.
            if ((options.stats || options.headless) && director.gfx()) director.gfx()->finish();
            if (options.stats) {
                FrameStats fs = director.gfx() ? director.gfx()->frameStats() : FrameStats{};
                frameStats.addDraw(ms(Clock::now() - t1), fs.drawCalls, fs.triangles);
            }
            if (!firstFrameDrawn) {
                firstFrameDrawn = true;
                launchMs = ms(Clock::now() - kProcessStart);
                firstFrameDecodes = director.assets().decodeCounts();
            }
        }
        // Captures show the end of their frame: the picture drawn after it.
        for (const ScriptCommand& c : captures) {
            if (c.kind == ScriptCommand::Kind::Shot) writeShot(c.file, c.wholeWindow);
            else if (c.kind == ScriptCommand::Kind::State) writeState(c.file, c.frame, gHost.options.writeGlobals);
            else if (Gfx* gfx = director.gfx()) stainPixel(*gfx, c.x, c.y);
        }
        // Every frame, outside its timings, and before freed pages go back.
        if (options.stats && stepped) {
            privatePeak.sample(frame);
            screenMemory.sample(frame, director.runningScene());
        }
        if (options.stats && frame == 3600) {
            privateFirstMinuteKb = privateMemoryKb();
            privatePeak.note(frame, privateFirstMinuteKb);
        }
        if (gHost.window && !options.headless && director.isAnimating()) {
            SDL_GL_SwapWindow(gHost.window);
        } else if (paced) {
            SDL_Delay(director.isAnimating() ? 1 : 16);  // in the background: no frames, little CPU
        }
        if (stepped) director.releaseFreedMemory();
    }

    app.applicationWillTerminate();

    if (options.stats) {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("stats: frames %lld\n", frame);
        std::printf("stats: launch to first frame %.1f ms\n", launchMs);
        std::printf("stats: images by the first frame: %d decoded ahead, %d on the spot, %d decoded for nothing\n",
                    firstFrameDecodes.ahead, firstFrameDecodes.onTheSpot, firstFrameDecodes.unused);
        frameStats.print();
        const Director::RedrawCounts& rc = director.redrawCounts();
        long long drawn = rc.partial + rc.full;
        std::printf("stats: frames drawn in part %lld, in full %lld (%.1f %% in part)\n", rc.partial, rc.full,
                    drawn ? 100.0 * double(rc.partial) / double(drawn) : 0.0);
        if (options.checkRedraw)
            std::printf("stats: redraw checks %lld, differing %lld\n", rc.checked, rc.differing);
        std::printf("stats: peak resident memory %.1f MB\n", ru.ru_maxrss / 1024.0);
        long privateKb = privateMemoryKb();
        privatePeak.note(frame, privateKb);
        if (privateFirstMinuteKb >= 0)
            std::printf("stats: private memory after the first minute %.1f MB\n", privateFirstMinuteKb / 1024.0);
        if (privateKb >= 0) std::printf("stats: private memory at the end %.1f MB\n", privateKb / 1024.0);
        if (privatePeak.kb() >= 0)
            std::printf("stats: private memory at its peak %.1f MB, after frame %lld\n", privatePeak.kb() / 1024.0,
                        privatePeak.frame());
        screenMemory.print();
        std::fflush(stdout);
    }

    director.shutdown();
    director.setGfx(nullptr);
    gHost.gfx.reset();
    gHost.pads.close();
    if (gHost.context) SDL_GL_DeleteContext(gHost.context);
    if (gHost.window) SDL_DestroyWindow(gHost.window);
    gHost.context = nullptr;
    gHost.window = nullptr;
    SDL_Quit();
    trace::close();
    return 0;
}

}  // namespace eng
