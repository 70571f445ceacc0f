// Input as the screens see it: touches, the Back key and the game's own
// actions.
//
// On desktop the left mouse button is one touch and SDL touch events are
// touches, in window points mapped through the game's view. Keys and game pads
// (InputRouter below) move a visible focus over the menus' buttons and press
// them, give the Back key, and, where no button is in view, hold the actions
// the game binds them to (ActionBindings):
//
//   key / pad button                 where buttons are in view      elsewhere
//   Right, D, d-pad right            next focus or page             its action
//   Left, A, d-pad left              previous focus or page         its action
//   Up, W, Down, S, d-pad up/down    move the focus                 -
//   Return, keypad Enter, Space      press the focused button       -
//   pad A                            press the focused button       its action
//   pad B                            Escape (Back)                  its action
//   Escape, Backspace, Start, Back   Escape (Back)                  Escape (Back)
//   AC Back (a phone's Back)         Back key                       Back key
//   shoulder buttons                 page the carousel              -
//   triggers                         -                              their action
//
// "In view" means a running menu shows a button inside the game's view (the
// garage, the track selection, a race's pause and result panels); a race in
// motion has none, so there the keys hold the game's actions. What a press
// started, its release ends, even if the screen changed in between.
#pragma once

#include "engine/math.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

// The game's actions (a race's throttle, its brake) are numbers above 0 that
// the game chooses; keys and pad buttons bound to one hold it where no menu
// button is in view. It begins as the first of its keys and buttons goes down
// and ends as the last comes up, and the running scene's layers hear both
// (Layer::onActionBegan, Layer::onActionEnded). A key or button bound to no
// action does only what the table above gives it.
class ActionBindings {
public:
    // A key by SDL's key name, as a test script writes it ("Right", "d");
    // an unknown name is a programmer's mistake.
    void bindKey(std::string_view keyName, int action);
    void bindPad(PadButton button, int action);
    // The action of a key (SDL keycode) or pad button, 0 for none.
    int ofKey(int keycode) const;
    int ofPad(PadButton button) const;

private:
    std::map<int, int> keys_;
    std::map<PadButton, int> pads_;
};

// Routes the host's raw input: pointer or finger events in window points
// (origin top left) become touches; keys by SDL keycode and pad buttons move
// and press the menu focus, give the Back key, or hold the game's actions.
// One instance lives in the host loop.
class InputRouter {
public:
    explicit InputRouter(ActionBindings actions = {}) : actions_(std::move(actions)) {}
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

    // The touch a focused button is pressed with (script touches are 0..1000).
    static constexpr int kFocusTouch = 1003;

private:
    // What one key or pad button does while it is held.
    enum class Held { Nothing, Action, Press, Back, Escape };
    struct Hold {
        Held what = Held::Nothing;
        int action = 0;
    };
    // What a key or button does where buttons are in view.
    enum class Meaning { None, Left, Right, Up, Down, Press, Back, Escape, PageLeft, PageRight };
    void begin(int source, Meaning m, int action);
    void end(int source);
    void touchDown(int id, Vec2 viewPoint);
    void touchUp(int id, Vec2 viewPoint);
    Touch ending(int id, Vec2 viewPoint);  // the touch as it ends, forgotten
    // The game's action, held while any key or button holds it.
    void holdAction(int action, int source, bool pressed);

    std::map<int, Touch> active_;
    std::set<int> focusClick_;       // pointers of the click that gave the focus back
    int focusClickFrames_ = 0;
    ActionBindings actions_;
    std::map<int, Hold> held_;                  // source -> what its press started
    std::map<int, std::set<int>> actionHolders_;  // action -> the sources holding it
};

}  // namespace eng
