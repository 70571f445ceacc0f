// The desktop host: an SDL2 window (or an offscreen surface, or no view at
// all) with a GL ES 2 context over EGL, SDL's events turned into the game's
// input, the pads on a thread of their own, SIGINT and SIGTERM as a quit, and
// the run: the loop stepped until it ends.
#include "engine/app.h"
#include "engine/host.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "engine/product.h"
#include "gamepad.h"
#include "captured_stderr.h"
#include "harness.h"
#include "process_signals.h"
#include "run_loop.h"
#include "sdl_input.h"
#include "x11_window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace eng {

namespace {

class DesktopHost final : public Host {
public:
    DesktopHost(const HostOptions& options, bool testPad)
        : options_(options), size_{float(options.width), float(options.height)},
          padsWanted_(drawsInWindow() || testPad) {}
    ~DesktopHost() override { close(); }

    // SDL's video side; the exit status when there is no display to draw on.
    int start();
    // The pads, on their thread; never in the way of the first frame.
    void startPads() {
        if (padsWanted_) pads_.startOpening(!drawsInWindow());
    }

    std::unique_ptr<Gfx> openView(const std::string& title, const GLContextAttrs& attrs) override;
    void pumpEvents(HostEvents& events) override;
    void key(int keycode, bool down, HostEvents& events) override;
    Size windowPoints() const override { return drawablePixels(); }
    Size drawablePixels() const override;
    bool hasFocus() const override {
        return !window_ || options_.headless || (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
    }
    bool isFullscreen() const override {
        return window_ && (coversScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP));
    }
    void setFullscreen(bool on) override;
    bool resizeWindow(int w, int h) override;
    void pressTestPad(PadButton button, bool down) override { pads_.pressVirtual(button, down); }
    bool paced() const override { return drawsInWindow() || options_.realtime; }
    bool showsFrames() const override { return !options_.headless; }
    int backBufferAge() override;
    void endFrame(bool animating) override;
    void close() override;

private:
    bool drawsInWindow() const { return !options_.headless && !options_.noRender; }
    SDL_Window* openWindow(int w, int h) const;
    void handleEvent(const SDL_Event& e, HostEvents& events);
    void setIcon();
    // Without a window manager nobody answers a fullscreen request: the
    // window itself covers its display, borderless, and comes back.
    void coverScreen(bool on);

    HostOptions options_;
    std::string title_;
    Size size_;  // the view's size while there is no window
    bool padsWanted_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    Gamepads pads_;
    bool altDown_ = false;
    bool resized_ = false;  // by setFullscreen or resizeWindow: told at the next pump
    int windowedW_ = 0, windowedH_ = 0;  // the window's size before fullscreen
    int windowedX_ = 0, windowedY_ = 0;  // and its place, when it covered the screen itself
    bool coversScreen_ = false;
};

int DesktopHost::start() {
    if (options_.noRender) return 0;
    if (options_.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The window's class is the product's, whoever started the process (the
    // Java host's would be "java"), so that task bars group and name it as
    // the game; a class the player set stays.
    for (const char* var : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
        if (!productName().empty()) setenv(var, productName().c_str(), 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A Wayland client library tells of XDG_RUNTIME_DIR on its own: the line of ours says it all.
    CapturedStderr libraries;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        libraries.release();
        logError("no display found (%s); start one (e.g. Xvfb) or use --headless to draw offscreen", SDL_GetError());
        return 1;
    }
    std::vector<std::string> said = libraries.release();
    // With no display SDL falls back on its offscreen driver: a window nobody
    // could see. Only --headless (or SDL_VIDEODRIVER) asks for it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!options_.headless && driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        logError("no display found; start one (e.g. Xvfb) or use --headless to draw offscreen");
        return 1;
    }
    passOn("VIDEO", said);
    return 0;
}

SDL_Window* DesktopHost::openWindow(int w, int h) const {
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options_.headless) flags |= SDL_WINDOW_HIDDEN;
    else flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;  // the whole screen comes once it is open
    return SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
}

std::unique_ptr<Gfx> DesktopHost::openView(const std::string& title, const GLContextAttrs& attrs) {
    title_ = title;
    if (options_.noRender) return createNullGfx();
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
    window_ = openWindow(options_.width, options_.height);
    if (window_ && !options_.headless) {
        setIcon();
        if (options_.fullscreen) setFullscreen(true);
    }
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!window_ || !context_) {
        logWarning("GL: cannot open a %dx%d GL ES 2 surface (%s); running without drawing", options_.width,
                   options_.height, SDL_GetError());
        return createNullGfx();
    }
    SDL_GL_SetSwapInterval(options_.headless ? 0 : 1);
    return createGlesGfx();
}

Size DesktopHost::drawablePixels() const {
    if (!window_ || !context_) return size_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {float(w), float(h)};
}

// The offscreen surface cannot grow, so headless runs move the context to a
// new one.
bool DesktopHost::resizeWindow(int w, int h) {
    if (!window_ || !context_) {
        size_ = {float(w), float(h)};
    } else if (options_.headless) {
        SDL_Window* fresh = openWindow(w, h);
        if (!fresh || SDL_GL_MakeCurrent(fresh, context_) != 0) {
            logWarning("GL: cannot resize the offscreen surface to %dx%d (%s)", w, h, SDL_GetError());
            if (fresh) SDL_DestroyWindow(fresh);
            SDL_GL_MakeCurrent(window_, context_);
            return false;
        }
        SDL_DestroyWindow(window_);
        window_ = fresh;
    } else {
        SDL_SetWindowSize(window_, w, h);
    }
    resized_ = true;
    return true;
}

void DesktopHost::setFullscreen(bool on) {
    if (!window_ || on == isFullscreen()) return;
    resized_ = true;
    if (on) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    if (coversScreen_ || (on && !windowManagerRuns(window_))) {
        coverScreen(on);
    } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logWarning("GL: cannot switch fullscreen %s (%s)", on ? "on" : "off", SDL_GetError());
    } else if (!on && windowedW_ > 0) {
        // Back to the window's own size: without a window manager nobody else restores it.
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
    }
}

void DesktopHost::coverScreen(bool on) {
    coversScreen_ = on;
    if (on) {
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_Rect screen{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) {
            logWarning("GL: cannot switch fullscreen on (%s)", SDL_GetError());
            coversScreen_ = false;
            return;
        }
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_RaiseWindow(window_);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
}

// The generated icon the install ships beside the assets.
void DesktopHost::setIcon() {
    if (options_.icon.empty()) return;
    std::vector<uint8_t> bytes;
    ImageRgba image;
    std::string error;
    if (!Director::get().assets().readFile(options_.icon, bytes)) return;  // it said why
    if (!Assets::decodeImage(bytes, image, error)) {
        logWarning("ICON: %s: %s", options_.icon.c_str(), error.c_str());
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void DesktopHost::key(int keycode, bool down, HostEvents& events) {
    if (keycode == SDLK_LALT || keycode == SDLK_RALT) altDown_ = down;
    if (down && (keycode == SDLK_F11 || ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && altDown_))) {
        setFullscreen(!isFullscreen());
        events.viewResized();
        return;
    }
    events.input().key(keycode, down);
}

void DesktopHost::pumpEvents(HostEvents& events) {
    // A quit asked for by SIGINT or SIGTERM, traced once.
    if (int sig = QuitSignals::raised()) {
        trace::event("quit_signal", {{"signal", sig == SIGINT ? "SIGINT" : "SIGTERM"}});
        events.quitRequested();
        return;
    }
    if (!options_.noRender || padsWanted_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, events);
    }
    if (resized_) {
        resized_ = false;
        events.viewResized();
    }
}

void DesktopHost::handleEvent(const SDL_Event& e, HostEvents& events) {
    if (pads_.handleEvent(e, events.input()) || deliverSdlInput(e, *this, events)) return;
    switch (e.type) {
    case SDL_QUIT: events.quitRequested(); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST: events.focusChanged(false); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED: events.focusChanged(true); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: events.viewResized(); break;
        default: break;
        }
        break;
    default: break;
    }
}

// How many frames ago the window's back buffer was drawn, where EGL can tell
// (EGL_EXT_buffer_age); 0 when it cannot, and the frame is drawn in full.
// Offscreen, nothing is ever swapped: the surface keeps the last frame.
int DesktopHost::backBufferAge() {
    if (options_.headless) return 1;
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

void DesktopHost::endFrame(bool animating) {
    if (window_ && !options_.headless && animating) SDL_GL_SwapWindow(window_);
    else if (paced()) SDL_Delay(animating ? 1 : 16);  // in the background: no frames, little CPU
}

void DesktopHost::close() {
    pads_.close();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

}  // namespace

int runApplication(AppDelegate& app, const RunOptions& options) {
#ifdef __GLIBC__
    // One heap for every thread: the driver's rasteriser threads each got an
    // arena of their own, whose freed pages stayed ours (1.3 MB in the garage),
    // for no frame time measured.
    mallopt(M_ARENA_MAX, 1);
    // The software renderer takes half a megabyte from the heap's top for a
    // frame's draws and frees it: past the default 128 kB of free top, each
    // frame gave those pages back to the system and faulted them in again,
    // three or four times (and a page given back interrupts every core a
    // rasteriser thread runs on). Up to 4 MB stay free at the top now; the
    // director trims the heap every two seconds. Setting the trim threshold
    // fixes the size above which blocks are mapped on their own, so that is
    // set with it.
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    TestHarness harness(options.test);
    if (!harness.open()) return 2;
    DesktopHost host(options.window(), harness.usesPad());
    if (int status = host.start()) return status;
    RunLoop loop(app, host, harness, options);
    if (!loop.launch()) return 1;
    host.startPads();
    while (loop.step()) {
    }
    loop.finish();
    return 0;
}

}  // namespace eng
