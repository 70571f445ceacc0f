// The host contract: what a platform gives the run loop. A host opens the view
// the game draws in, turns its platform's events into the game's input and
// into the few things the loop must hear (a new size, focus, background,
// quit), and shows each frame. The desktop host (SDL2 and EGL, a window or an
// offscreen surface) is engine/src/host_desktop.cpp; a browser or a phone host
// is one more file beside it.
//
// Sizes: the window is in the platform's points (what the player's pointer
// moves in); the drawable is in pixels (what GL draws). Pointer positions
// reach the game's input in drawable pixels, origin top left: a host whose
// points are not pixels (a browser's CSS pixels, a phone's density) scales
// them before delivering them.
//
// Every call is made on the main thread, the one that drew the first frame.
// Nothing here blocks but endFrame (the swap, or a short wait while nothing
// animates in a host that drives its own loop): a host that cannot block (a
// browser) calls the loop's step from its frame callback instead.
#pragma once

#include "engine/input.h"
#include "engine/math.h"

#include <memory>
#include <string>

namespace eng {

class Gfx;
struct GLContextAttrs;

// What a host reports while it pumps its events. The run loop implements it.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    // Touches, pointers, keys and pads go here, in drawable pixels.
    virtual InputRouter& input() = 0;
    // The window's or the drawable's size changed: the loop reads both again.
    virtual void viewResized() = 0;
    // The window lost or regained the keyboard focus.
    virtual void focusChanged(bool focused) = 0;
    // The app went to the background (minimised, hidden, a phone's home) or
    // came back: nothing is drawn while it is away.
    virtual void backgroundChanged(bool background) = 0;
    // The player or the system asked to quit (a window closed, a signal).
    virtual void quitRequested() = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Opens the view with its GL ES 2 context and returns the renderer that
    // draws into it (the caller owns it). Where no surface can be had, or no
    // drawing was asked for, the renderer is the null one; the run goes on.
    // Called once, before the first frame.
    virtual std::unique_ptr<Gfx> openView(const std::string& title, const GLContextAttrs& attrs) = 0;
    // Hands every event waiting to `events`, in the order they came; returns
    // at once when there are none.
    virtual void pumpEvents(HostEvents& events) = 0;
    // A key pressed or released, by SDL keycode, from the platform or from a
    // test script: the host's own keys (fullscreen) first, the rest to input.
    virtual void key(int keycode, bool down, HostEvents& events) = 0;

    // The window in points and the drawable in pixels (the same on desktop).
    virtual Size windowPoints() const = 0;
    virtual Size drawablePixels() const = 0;
    // Whether the window has the keyboard focus (true where there is no window).
    virtual bool hasFocus() const = 0;

    // Fullscreen and the window's size, as the player or a test asks: the new
    // sizes reach the loop through viewResized by the next pump at the latest.
    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool on) = 0;
    // A window of w x h points; false (with one warning) when the platform
    // refused and the sizes stand.
    virtual bool resizeWindow(int w, int h) = 0;
    // A button of a pad that only a test presses (no device needed); its
    // presses arrive through the next pumpEvents. Hosts without one ignore it.
    virtual void pressTestPad(PadButton, bool /*down*/) {}

    // Whether frames follow real time (a display, or a run paced on purpose)
    // rather than run as fast as they can (an offscreen test).
    virtual bool paced() const = 0;
    // Whether a swap shows the frames: false offscreen, where nothing waits
    // for one and the loop waits for each frame's drawing itself.
    virtual bool showsFrames() const = 0;
    // How many frames ago the back buffer about to be drawn was drawn: 1 for
    // the last frame's pixels, 0 when unknown (the frame is drawn in full).
    // A browser's canvas keeps its pixels only when made to preserve its
    // drawing buffer (1); otherwise it is 0 every frame.
    virtual int backBufferAge() = 0;
    // Ends a frame: shows what was drawn when the game is `animating`; a host
    // that drives its own loop may wait here a little while nothing animates.
    virtual void endFrame(bool animating) = 0;

    // Closes the view and lets the platform go; the renderer is gone already.
    virtual void close() = 0;
};

}  // namespace eng
