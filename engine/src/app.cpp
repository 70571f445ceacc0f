// The desktop host: SDL2 window or offscreen surface, GLES 2 context, input
// mapping, the fixed-step loop, and the test surface (script, state, stats).
#include "engine/app.h"

#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "quit_signals.h"
#include "script.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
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
};

HostState gHost;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return bool(f);
}

constexpr int kMouseTouch = 0;  // the left mouse button is one finger

void handleEvent(const SDL_Event& e, TouchInput& touches, bool& quit) {
    Size win = Director::get().winSize();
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
    case SDL_KEYUP: {
        if (e.key.repeat) break;
        SDL_Keycode k = e.key.keysym.sym;
        bool down = e.type == SDL_KEYDOWN;
        if (k == SDLK_LEFT || k == SDLK_a || k == SDLK_RIGHT || k == SDLK_d) {
            touches.pedalKey(k == SDLK_LEFT || k == SDLK_a, down);
        } else if (!down && (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK)) {
            Director::get().keyReleased(Key::Back);
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && gHost.app) gHost.app->applicationDidEnterBackground();
        if (e.window.event == SDL_WINDOWEVENT_RESTORED && gHost.app) gHost.app->applicationWillEnterForeground();
        break;
    default: break;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void writeState(const std::string& path, long long frame) {
    JsonWriter j;
    j.beginObject();
    j.field("frame", frame);
    Scene* scene = Director::get().runningScene();
    Layer* layer = scene ? scene->screenLayer() : nullptr;
    j.field("screen", layer ? layer->className() : "");
    j.field("paused", Director::get().isPaused());
    j.key("globals").beginObject();
    if (gHost.options.writeGlobals) gHost.options.writeGlobals(j);
    j.endObject();
    j.key("layer").beginObject();
    if (layer) layer->writeState(j);
    j.endObject();
    j.endObject();
    if (!writeFile(path, j.str() + "\n")) logWarning("STATE: %s: cannot write the file", path.c_str());
}

// A stain: one magenta pixel at a window point (origin top left).
void stainPixel(Gfx& gfx, float x, float y) {
    Director& d = Director::get();
    Size pt = d.winSize(), px = d.winSizeInPixels();
    int sx = int(x * px.width / std::max(pt.width, 1.0f));
    int sy = int(px.height) - 1 - int(y * px.height / std::max(pt.height, 1.0f));
    gfx.stain(sx, sy);
}

void writeShot(const std::string& path) {
    Gfx* gfx = Director::get().gfx();
    ImageRgba img;
    if (!gfx || !gfx->readPixels(img)) {
        logWarning("SHOT: %s: nothing is drawn in this mode (--no-render)", path.c_str());
        return;
    }
    std::vector<uint8_t> png;
    if (!Assets::encodePng(img, png)) {
        logWarning("SHOT: %s: PNG encoding failed", path.c_str());
        return;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!f) logWarning("SHOT: %s: cannot write the file", path.c_str());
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
        d.setWindowSize({float(o.width), float(o.height)}, {float(o.width), float(o.height)});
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
    Uint32 flags = SDL_WINDOW_OPENGL | (o.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    gHost.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                    o.height, flags);
    if (gHost.window) gHost.context = SDL_GL_CreateContext(gHost.window);
    if (!gHost.window || !gHost.context) {
        logWarning("GL: cannot open a %dx%d GL ES 2 surface (%s); running without drawing", o.width, o.height,
                   SDL_GetError());
        gHost.gfx = createNullGfx();
        d.setWindowSize({float(o.width), float(o.height)}, {float(o.width), float(o.height)});
    } else {
        SDL_GL_SetSwapInterval(o.headless ? 0 : 1);
        int pw = o.width, ph = o.height, w = o.width, h = o.height;
        SDL_GL_GetDrawableSize(gHost.window, &pw, &ph);
        SDL_GetWindowSize(gHost.window, &w, &h);
        d.setWindowSize({float(w), float(h)}, {float(pw), float(ph)});
        gHost.gfx = createGlesGfx();
    }
    d.setGfx(gHost.gfx.get());
    d.setHasView(true);
}

int runApplication(AppDelegate& app, const RunOptions& options) {
    gHost.options = options;
    gHost.app = &app;
    Director& director = Director::get();
    director.setWindowSize({float(options.width), float(options.height)},
                           {float(options.width), float(options.height)});
    director.assets().setRoot(options.assetRoot);

    std::vector<ScriptCommand> script;
    if (!options.scriptFile.empty()) {
        std::ifstream in(options.scriptFile);
        if (!in) {
            std::fprintf(stderr, "laptap: cannot read script %s\n", options.scriptFile.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!parseScript(text.str(), options.scriptFile, script, error)) {
            std::fprintf(stderr, "laptap: %s\n", error.c_str());
            return 2;
        }
        for (const ScriptCommand& c : script) {
            if (c.kind != ScriptCommand::Kind::Set) continue;
            if (!options.setGlobal) error = "nothing can be set in this run";
            if (!options.setGlobal || !options.setGlobal(c.name, c.value, false, error)) {
                std::fprintf(stderr, "laptap: script %s line %d: %s\n", options.scriptFile.c_str(), c.line, error.c_str());
                return 2;
            }
        }
    }
    if (!options.traceFile.empty() && !trace::open(options.traceFile)) {
        std::fprintf(stderr, "laptap: cannot write trace %s\n", options.traceFile.c_str());
        return 2;
    }

    // From here on SIGINT and SIGTERM are a quit, in every mode.
    QuitSignals quitSignals;
    if (!options.noRender) {
        if (options.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "laptap: cannot open the display (%s); try --headless\n", SDL_GetError());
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
    size_t next = 0;
    long long frame = 0;
    bool quit = false;
    bool firstFrameDrawn = false;
    double launchMs = 0;
    long privateFirstMinuteKb = -1;
    std::vector<double> updateMs, drawMs;
    std::vector<int> drawCalls, triangles;
    const bool paced = (!options.headless && !options.noRender) || options.realtime;
    auto lastTime = Clock::now();
    double carry = 0;

    while (!quit && !director.isEnded()) {
        if (quitOnSignal()) break;
        if (!options.noRender) {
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
        std::vector<const ScriptCommand*> captures;
        bool stepped = false;
        for (int f = 0; f < frames && !quit && !director.isEnded(); ++f) {
            ++frame;
            trace::setFrame(uint64_t(frame));
            for (; next < script.size() && script[next].frame <= frame; ++next) {
                const ScriptCommand& c = script[next];
                switch (c.kind) {
                case ScriptCommand::Kind::Down: touches.down(c.id, c.x, c.y); break;
                case ScriptCommand::Kind::Move: touches.move(c.id, c.x, c.y); break;
                case ScriptCommand::Kind::Up: touches.up(c.id, c.x, c.y); break;
                case ScriptCommand::Kind::KeyBack: director.keyReleased(Key::Back); break;
                case ScriptCommand::Kind::Background: app.applicationDidEnterBackground(); break;
                case ScriptCommand::Kind::Foreground: app.applicationWillEnterForeground(); break;
                case ScriptCommand::Kind::Quit: quit = true; break;
                case ScriptCommand::Kind::Set: {
                    std::string unused;
                    options.setGlobal(c.name, c.value, true, unused);
                    break;
                }
                case ScriptCommand::Kind::Shot:
                case ScriptCommand::Kind::State:
                case ScriptCommand::Kind::Stain: captures.push_back(&c); break;
                }
            }
            if (director.isEnded()) break;
            if (director.isAnimating()) {
                auto t0 = Clock::now();
                director.step();
                stepped = true;
                if (options.stats) updateMs.push_back(ms(Clock::now() - t0));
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
                drawMs.push_back(ms(Clock::now() - t1));
                FrameStats fs = director.gfx() ? director.gfx()->frameStats() : FrameStats{};
                drawCalls.push_back(fs.drawCalls);
                triangles.push_back(fs.triangles);
            }
            if (!firstFrameDrawn) {
                firstFrameDrawn = true;
                launchMs = ms(Clock::now() - kProcessStart);
            }
        }
        // Captures show the end of their frame: the picture drawn after it.
        for (const ScriptCommand* c : captures) {
            if (c->kind == ScriptCommand::Kind::Shot) writeShot(c->file);
            else if (c->kind == ScriptCommand::Kind::State) writeState(c->file, c->frame);
            else if (Gfx* gfx = director.gfx()) stainPixel(*gfx, c->x, c->y);
        }
        if (options.stats && frame == 3600) privateFirstMinuteKb = privateMemoryKb();
        if (gHost.window && !options.headless && director.isAnimating()) {
            SDL_GL_SwapWindow(gHost.window);
        } else if (paced) {
            SDL_Delay(director.isAnimating() ? 1 : 16);  // in the background: no frames, little CPU
        }
    }

    app.applicationWillTerminate();

    if (options.stats) {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        auto median = [](const std::vector<double>& v) { return percentile(v, 0.5); };
        std::vector<double> calls(drawCalls.begin(), drawCalls.end()), tris(triangles.begin(), triangles.end());
        std::printf("stats: frames %lld\n", frame);
        std::printf("stats: launch to first frame %.1f ms\n", launchMs);
        std::printf("stats: update median %.4f ms, p99 %.4f ms\n", median(updateMs), percentile(updateMs, 0.99));
        std::printf("stats: draw median %.4f ms, p99 %.4f ms\n", median(drawMs), percentile(drawMs, 0.99));
        std::printf("stats: draw calls median %.0f, max %.0f; triangles median %.0f, max %.0f\n", median(calls),
                    percentile(calls, 1.0), median(tris), percentile(tris, 1.0));
        // A long run: is the first minute like the last?
        constexpr size_t kMinute = 3600;
        if (updateMs.size() >= 2 * kMinute && drawMs.size() >= 2 * kMinute) {
            auto window = [&](size_t from, const char* name) {
                std::vector<double> u(updateMs.begin() + long(from), updateMs.begin() + long(from + kMinute));
                std::vector<double> dr(drawMs.begin() + long(from), drawMs.begin() + long(from + kMinute));
                std::vector<double> c(drawCalls.begin() + long(from), drawCalls.begin() + long(from + kMinute));
                std::printf("stats: %s minute: update p99 %.4f ms, draw p99 %.4f ms, draw calls median %.0f, max %.0f\n",
                            name, percentile(u, 0.99), percentile(dr, 0.99), percentile(c, 0.5), percentile(c, 1.0));
            };
            window(0, "first");
            window(drawMs.size() - kMinute, "last");
        }
        const Director::RedrawCounts& rc = director.redrawCounts();
        long long drawn = rc.partial + rc.full;
        std::printf("stats: frames drawn in part %lld, in full %lld (%.1f %% in part)\n", rc.partial, rc.full,
                    drawn ? 100.0 * double(rc.partial) / double(drawn) : 0.0);
        if (options.checkRedraw)
            std::printf("stats: redraw checks %lld, differing %lld\n", rc.checked, rc.differing);
        std::printf("stats: peak resident memory %.1f MB\n", ru.ru_maxrss / 1024.0);
        long privateKb = privateMemoryKb();
        if (privateFirstMinuteKb >= 0)
            std::printf("stats: private memory after the first minute %.1f MB\n", privateFirstMinuteKb / 1024.0);
        if (privateKb >= 0) std::printf("stats: private memory at the end %.1f MB\n", privateKb / 1024.0);
        std::fflush(stdout);
    }

    director.shutdown();
    director.setGfx(nullptr);
    gHost.gfx.reset();
    if (gHost.context) SDL_GL_DeleteContext(gHost.context);
    if (gHost.window) SDL_DestroyWindow(gHost.window);
    gHost.context = nullptr;
    gHost.window = nullptr;
    SDL_Quit();
    trace::close();
    return 0;
}

}  // namespace eng
