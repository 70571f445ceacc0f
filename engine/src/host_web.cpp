// The browser's host: the page's canvas (web/index.html) with a WebGL 1
// context, SDL's browser side for the pointer, the fingers, the keys and the
// pads, and the run stepped from the browser's animation callback, one turn a
// callback. What must be heard at once is not left to the next frame, which a
// hidden page never gets: the page calls laptap_web_page as it is hidden or
// shown, as a phone is held upright or turned back, and at the first touch,
// click or key, when the browser lets sound play.
//
// Window points are the canvas's CSS pixels; the drawable is the canvas's own
// pixels (CSS pixels times the device's pixel ratio). The canvas keeps its
// pixels between frames, so a frame redraws only what changed.
#include "engine/app.h"
#include "engine/host.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "captures.h"
#include "gamepad.h"
#include "harness.h"
#include "run_loop.h"
#include "sdl_input.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

namespace eng {

namespace {

// The page's side (web/page.js), reached through Module.laptapPage.
EM_JS(int, page_fullscreen, (int change, int on), {
    const page = Module['laptapPage'];
    if (change && page) page.setFullscreen(!!on);
    return document.fullscreenElement ? 1 : 0;
});
EM_JS(int, page_set_view_size, (int w, int h), {
    const page = Module['laptapPage'];
    return page && page.setViewSize(w, h) ? 1 : 0;
});
EM_JS(void, page_says, (const char* what, const char* detail), {
    const page = Module['laptapPage'];
    if (page) page.hear(UTF8ToString(what), UTF8ToString(detail));
});

class WebHost final : public Host {
public:
    explicit WebHost(bool paced) : paced_(paced) {}

    // SDL's video side on the page's canvas; 1 when there is none.
    int start();
    void startPads() { pads_.startOpening(false); }

    std::unique_ptr<Gfx> openView(const std::string& title, const GLContextAttrs& attrs) override;
    void pumpEvents(HostEvents& events) override;
    void key(int keycode, bool down, HostEvents& events) override;
    Size windowPoints() const override;
    Size drawablePixels() const override;
    bool hasFocus() const override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS); }
    bool isFullscreen() const override { return page_fullscreen(0, 0) != 0; }
    void setFullscreen(bool on) override {
        page_fullscreen(1, on);
        resized_ = true;
    }
    bool resizeWindow(int w, int h) override;
    void pressTestPad(PadButton button, bool down) override { pads_.pressVirtual(button, down); }
    bool paced() const override { return paced_; }
    bool showsFrames() const override { return true; }
    // The canvas keeps what the last frame drew (preserveDrawingBuffer).
    int backBufferAge() override { return context_ ? 1 : 0; }
    // The browser shows the frame when the animation callback returns.
    void endFrame(bool) override {}
    void close() override;

    // What the page tells at once (laptap_web_page).
    void pageBackground(HostEvents& events, bool background);
    void pageUpright(HostEvents& events, bool upright);

private:
    void handleEvent(const SDL_Event& e, HostEvents& events);

    bool paced_;
    SDL_Window* window_ = nullptr;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    Gamepads pads_;
    bool altDown_ = false;
    bool resized_ = false;
    bool background_ = false, upright_ = false;
};

int WebHost::start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "laptap: the page's canvas cannot be used (%s)\n", SDL_GetError());
        return 1;
    }
    return 0;
}

std::unique_ptr<Gfx> WebHost::openView(const std::string& title, const GLContextAttrs& attrs) {
    // A size the page's style does not give: SDL then follows the canvas's
    // CSS size, which fills the page, at the device's pixel ratio. No title:
    // the page keeps its own, the game's name.
    (void)title;
    window_ = SDL_CreateWindow(nullptr, 0, 0, 1, 1, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        logWarning("GL: the page's canvas cannot be opened (%s); running without drawing", SDL_GetError());
        return createNullGfx();
    }
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = EM_FALSE;  // the game paints every pixel: nothing of the page shows through
    a.depth = attrs.depth > 0;
    a.stencil = attrs.stencil > 0;
    a.antialias = EM_FALSE;
    a.preserveDrawingBuffer = EM_TRUE;
    a.majorVersion = 1;
    a.minorVersion = 0;
    context_ = emscripten_webgl_create_context("#canvas", &a);
    if (context_ <= 0 || emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
        logWarning("GL: this browser gives no WebGL 1 context; running without drawing");
        context_ = 0;
        return createNullGfx();
    }
    return createGlesGfx();
}

Size WebHost::windowPoints() const {
    if (!window_) return drawablePixels();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {float(w), float(h)};
}

Size WebHost::drawablePixels() const {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    return {float(w), float(h)};
}

// A script's window size: the canvas at that CSS size inside the page.
bool WebHost::resizeWindow(int w, int h) {
    if (!page_set_view_size(w, h)) {
        logWarning("GL: the page cannot show the view at %dx%d", w, h);
        return false;
    }
    resized_ = true;
    return true;
}

void WebHost::key(int keycode, bool down, HostEvents& events) {
    if (keycode == SDLK_LALT || keycode == SDLK_RALT) altDown_ = down;
    if (down && (keycode == SDLK_F11 || ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && altDown_))) {
        setFullscreen(!isFullscreen());
        return;
    }
    events.input().key(keycode, down);
}

void WebHost::pumpEvents(HostEvents& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, events);
    if (resized_) {
        resized_ = false;
        events.viewResized();
    }
}

void WebHost::handleEvent(const SDL_Event& e, HostEvents& events) {
    if (pads_.handleEvent(e, events.input()) || deliverSdlInput(e, *this, events)) return;
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
    // Hidden and shown come from the page at once (pageBackground).
    case SDL_WINDOWEVENT_FOCUS_LOST: events.focusChanged(false); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!upright_) events.focusChanged(true);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: events.viewResized(); break;
    default: break;
    }
}

void WebHost::pageBackground(HostEvents& events, bool background) {
    if (background == background_) return;
    background_ = background;
    events.backgroundChanged(background);
}

// A phone held upright cannot be played: the page says to turn it, and the
// game stops as when the window loses its focus.
void WebHost::pageUpright(HostEvents& events, bool upright) {
    if (upright == upright_) return;
    upright_ = upright;
    events.focusChanged(!upright);
}

void WebHost::close() {
    pads_.close();
    if (context_) emscripten_webgl_destroy_context(context_);
    context_ = 0;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

WebHost* gHost = nullptr;
RunLoop* gLoop = nullptr;
const RunOptions* gOptions = nullptr;
bool gFirstFrame = false;

void stepFrame() {
    if (!gLoop->step()) {
        emscripten_cancel_main_loop();
        gLoop->finish();
        page_says("ended", "");
        gLoop = nullptr;
        return;
    }
    if (!gFirstFrame && gLoop->frame() > 0) {
        gFirstFrame = true;
        page_says("first-frame", "");
    }
}

}  // namespace

int runApplication(AppDelegate& app, const RunOptions& given) {
    // The run outlives this call: the browser's animation callback steps it.
    static RunOptions options = given;
    gOptions = &options;
    options.test.captured = [](const std::string& file) { page_says("captured", file.c_str()); };
    static TestHarness harness(options.test);
    if (!harness.open()) return 2;
    reportStorageLoad();
    // A script plays one frame a callback, whatever the display's rate, as a
    // test run does offscreen; else frames follow real time.
    static WebHost host(options.test.scriptFile.empty());
    gHost = &host;
    if (int status = host.start()) return status;
    static RunLoop loop(app, host, harness, options);
    if (!loop.launch()) return 1;
    host.startPads();
    gLoop = &loop;
    emscripten_set_main_loop(stepFrame, 0, 1);
    return 0;  // not reached: the main loop keeps this stack and returns to the browser
}

}  // namespace eng

// The page's events that cannot wait for a frame (web/page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void laptap_web_page(int what) {
    using namespace eng;
    enum { Hidden = 0, Shown = 1, Upright = 2, Turned = 3, SoundAllowed = 4 };
    if (what == SoundAllowed) {
        Audio::get().allowDevice();
        return;
    }
    if (!gHost || !gLoop) return;
    switch (what) {
    case Hidden: gHost->pageBackground(*gLoop, true); break;
    case Shown: gHost->pageBackground(*gLoop, false); break;
    case Upright: gHost->pageUpright(*gLoop, true); break;
    case Turned: gHost->pageUpright(*gLoop, false); break;
    default: break;
    }
}

// The test surface from the page: the frame the run is at, and a state dump
// of the game as it is now, between two frames (web/page.js).
extern "C" EMSCRIPTEN_KEEPALIVE double laptap_web_frame() { return eng::gLoop ? double(eng::gLoop->frame()) : -1; }

extern "C" EMSCRIPTEN_KEEPALIVE void laptap_web_state(const char* path) {
    if (eng::gLoop) eng::writeState(path, eng::gLoop->frame(), eng::gOptions->test.writeGlobals);
}
