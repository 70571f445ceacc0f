// Input as the screens see it: touches and the Back key, nothing else.
//
// On desktop the left mouse button is one touch and SDL touch events are
// touches, in window points mapped through the game's view. Keys and game pads
// become the same touches and Back presses (TouchInput below), so every screen
// is driven by the paths a phone drives:
//
//   key / pad button                 in a race            where buttons are in view
//   Right, D, d-pad right, RT, A     throttle (right half) Right: next focus or page
//   Left, A, d-pad left, LT, B       brake (left half)     Left: previous focus or page
//   Up, W, Down, S, d-pad up/down    -                     move the focus
//   Return, keypad Enter, Space, A   -                     press the focused button
//   Escape, Backspace, Start, Back   Escape (Back)         Escape (Back; B too)
//   AC Back (a phone's Back)         Back key              Back key
//   shoulder buttons                 -                     page the carousel
//
// "In view" means a running menu shows a button inside the game's view (the
// garage, the track selection, a race's pause and result panels); a race in
// motion has none, so there the keys are pedals. What a press started, its
// release ends, even if the screen changed in between.
#pragma once

#include "engine/math.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace eng {

struct Touch {
    int id = 0;
    Vec2 location;       // view points, origin bottom left
    Vec2 startLocation;  // where this touch began
};

// Back: a phone's Back key (SDL's AC Back; a script's `key back`). Escape:
// the desktop's Escape or Backspace, or a pad's B, Back or Start, which a
// screen takes for Back unless it gives it a desktop meaning of its own
// (closing a panel).
enum class Key { Back, Escape };

// Game pad buttons by SDL's game controller names; the triggers count as
// buttons (pressed past a third of their travel).
enum class PadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpUp, DpDown, DpLeft, DpRight, LeftTrigger, RightTrigger, Count
};
// "a", "dpup", "lefttrigger", ... -> the button; false for an unknown name.
bool padButtonFromName(const std::string& name, PadButton& out);
const char* padButtonName(PadButton b);

// Turns the host's raw input into what the director delivers: pointer or
// finger events in window points (origin top left), keys by SDL keycode, and
// pad buttons. One instance lives in the host loop.
class TouchInput {
public:
    void down(int id, float x, float yFromTop);
    void move(int id, float x, float yFromTop);
    void up(int id, float x, float yFromTop);
    // Several pointers at once, delivered as one touch set.
    struct Pointer {
        int id;
        float x, yFromTop;
    };
    void down(const std::vector<Pointer>& set);
    void move(const std::vector<Pointer>& set);
    void up(const std::vector<Pointer>& set);
    // A keyboard key by SDL keycode (repeats already dropped).
    void key(int keycode, bool pressed);
    void pad(PadButton button, bool pressed);
    bool isDown(int id) const { return active_.count(id) != 0; }
    // The window got the keyboard focus back. A pointer press that comes with
    // it (within kFocusClickFrames) is the click that gave it, not a touch:
    // that press, its moves and its release never reach the game.
    void focusRegained() { focusClickFrames_ = kFocusClickFrames; }
    // A game frame was played (the window above closes a frame at a time).
    void framePlayed() {
        if (focusClickFrames_ > 0) --focusClickFrames_;
    }
    static constexpr int kFocusClickFrames = 6;  // 0.1 s

    static constexpr int kLeftPedal = 1001, kRightPedal = 1002, kFocusTouch = 1003;

private:
    // What one key or pad button does while it is held.
    enum class Held { Nothing, Brake, Throttle, Press, Back, Escape };
    // The moves a key or button can make.
    enum class Meaning { None, Left, Right, Up, Down, Press, Back, Escape, PressOrThrottle, EscapeOrBrake, PageLeft,
                         PageRight, Brake, Throttle };
    void begin(int source, Meaning m);
    void end(int source);
    void touchDown(int id, Vec2 viewPoint);
    void touchUp(int id, Vec2 viewPoint);
    Touch ending(int id, Vec2 viewPoint);  // the touch as it ends, forgotten
    // A finger on one half, held while any key or button holds that pedal.
    void pedal(bool left, int source, bool pressed);

    std::map<int, Touch> active_;
    std::set<int> focusClick_;       // pointers of the click that gave the focus back
    int focusClickFrames_ = 0;
    std::map<int, Held> held_;       // source -> what its press started
    std::set<int> pedalSources_[2];  // who holds the left / right pedal
};

}  // namespace eng
