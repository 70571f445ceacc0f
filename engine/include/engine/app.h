// The application: the delegate the platform calls, the GL view it asks for,
// and what a run is given (engine/host.h is what a platform gives it).
#pragma once

#include "engine/input.h"
#include "engine/json.h"
#include "engine/math.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Host;

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// What the platform calls on the main thread.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    virtual void initGLContextAttrs(GLContextAttrs& attrs) = 0;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The window lost or regained the keyboard focus (a desktop's alt-tab):
    // by default the same as the background and the foreground.
    virtual void applicationDidLoseFocus() { applicationDidEnterBackground(); }
    virtual void applicationDidRegainFocus() { applicationWillEnterForeground(); }
    // The player resized the window or switched the whole screen on or off
    // (a desktop): the window's size in points, and whether it fills the screen.
    virtual void applicationWindowChanged(Size /*windowPoints*/, bool /*fullscreen*/) {}
    // The run is ending cleanly (the window closed, a quit, the last frame of
    // --frames, the app ended itself), before the scene is let go.
    virtual void applicationWillTerminate() {}
};

// The GL view: the window (or offscreen surface) the game draws into. The
// delegate asks for it at launch and creates it if there is none.
class GLView {
public:
    // The host of the run under way (null outside one): the window's sizes,
    // its focus and fullscreen.
    static Host* host();
    static bool exists();
    static void create(const std::string& title);
    static const std::string& title();
};

// The desktop window and how frames follow the clock.
struct HostOptions {
    bool headless = false;  // offscreen rendering, no display needed
    bool noRender = false;  // no window, no GL: the null renderer
    int width = 0, height = 0;       // window points (0: the layout's size)
    bool fullscreen = false;         // start on the whole screen (F11 / Alt+Enter switch)
    std::string icon;                // the window's icon: an image among the assets (none if empty)
    bool realtime = false;  // pace a headless run to real time (to record its sound)
};

// The test surface: a script of input and captures, the trace, the figures.
struct HarnessOptions {
    std::string scriptFile;
    long long frames = -1;  // stop after this many frames (-1: run until the game ends)
    std::string traceFile;
    bool stats = false;
    bool checkRedraw = false;  // compare every frame drawn in part with a full redraw
    bool fullRedraw = false;   // draw every frame in full, as on a target that keeps no pixels
    bool wholeQuads = false;   // draw images with alpha round them on their whole quads, not their hulls
    // Adds the game's shared globals to a state dump.
    std::function<void(JsonWriter&)> writeGlobals;
    // Sets a shared global from a script's "set NAME=VALUE" (only checks it
    // when `apply` is false); false with a reason when it cannot.
    std::function<bool(const std::string& name, const std::string& value, bool apply, std::string& error)> setGlobal;
    // Told the file of each state dump and screenshot once it is written (the
    // browser's host shows them on its console).
    std::function<void(const std::string& file)> captured;
};

struct RunOptions {
    HostOptions host;
    HarnessOptions test;
    // Fill the whole window, the layout's two scales unequal (the phone's way),
    // instead of the largest rectangle of the layout's shape with bars.
    bool stretch = false;
    Size layoutSize;                 // the shape of that rectangle: the game's layout
    std::string assetRoot;
    // What the game's keys and pad buttons hold where no menu is in view.
    ActionBindings actions;

    // The window the host opens: the size asked for, else the layout's.
    HostOptions window() const {
        HostOptions o = host;
        if (o.width <= 0 || o.height <= 0) {
            o.width = int(layoutSize.width);
            o.height = int(layoutSize.height);
        }
        return o;
    }
};

// The game's entry, as main() is a program's: the host that starts the
// process (the plain binary, the Java host) is handed it and calls it.
using GameMain = int (*)(int argc, char** argv);

// Runs the game's `entry` as its process's main: the plain binary's main() and
// the Java host call it, and it sets the process's signals up before the game
// reads or writes anything. From then on SIGINT and SIGTERM are a quit, in
// every mode (traced "quit_signal"; one that comes before the run's first
// frame ends the run there), and a write past a file-size limit fails as on a
// full disk instead of killing the game (SIGXFSZ is ignored).
int runGame(GameMain entry, int argc, char** argv);

// Runs the application on this platform's host until it ends; returns the
// process exit code (2 for a bad script or trace file, 1 when there is no
// display or the launch failed). A host that cannot block (a browser) does not
// return while the game runs: its frame callback steps the loop, and the
// caller's stack, with `app` and `options` on it, stays as it was
// (emscripten's simulated infinite loop).
int runApplication(AppDelegate& app, const RunOptions& options);

}  // namespace eng
