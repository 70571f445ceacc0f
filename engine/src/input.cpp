/*
 * Turns pointer, key and pad events into touches, menu focus moves, game actions and key releases
 * for the Director. Pointers are tracked in active_ from press to release, so an ended touch still
 * knows where it began. Keys and pad buttons become a Meaning and a bound action, and begin picks
 * between them by whether a menu is in view. Its choice waits in held_ under the source's number,
 * so end finishes what the press started even if the menus have changed since.
 */
#include "engine/input.h"

#include "engine/director.h"
#include "engine/menu.h"

#include <SDL.h>

#include <cassert>
#include <iterator>

namespace eng {

namespace {

// SDL's game controller names, in PadButton order.
const char* const kPadNames[] = {"a",         "b",          "x",           "y",          "back",
                                 "guide",     "start",      "leftstick",   "rightstick", "leftshoulder",
                                 "rightshoulder", "dpup",   "dpdown",      "dpleft",     "dpright",
                                 "lefttrigger", "righttrigger"};
// The names are looked up by the button's number, so a new PadButton without a name here stops the
// build.
static_assert(std::size(kPadNames) == size_t(PadButton::Count));

// Keys and pad buttons share one table of held sources.
constexpr int kPadSource = 1 << 30;

}  // namespace

// Matches the whole name, case included, and the index is the button: "dpup" is entry 11, so
// PadButton(11). An unknown name leaves out untouched.
bool padButtonFromName(const std::string& name, PadButton& out) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (name == kPadNames[i]) {
            out = PadButton(i);
            return true;
        }
    return false;
}

const char* padButtonName(PadButton b) { return size_t(b) < std::size(kPadNames) ? kPadNames[size_t(b)] : "?"; }

void InputRouter::touchDown(int id, Vec2 p) {
    Touch t{id, p, p};
    active_[id] = t;
    Director::get().touchesBegan({t});
}

// Forgets the touch and returns its last state: one begun at (10, 10) and lifted at (40, 10) ends
// with both points. An id that is not in active_ gets p for both, as if it had never moved.
Touch InputRouter::ending(int id, Vec2 p) {
    auto it = active_.find(id);
    Touch t{id, p, p};
    if (it != active_.end()) {
        t.startLocation = it->second.startLocation;
        active_.erase(it);
    }
    return t;
}

void InputRouter::touchUp(int id, Vec2 p) { Director::get().touchesEnded({ending(id, p)}); }

void InputRouter::down(int id, float x, float yFromTop) { down({{id, x, yFromTop}}); }
void InputRouter::move(int id, float x, float yFromTop) { move({{id, x, yFromTop}}); }
void InputRouter::up(int id, float x, float yFromTop) { up({{id, x, yFromTop}}); }

void InputRouter::down(const std::vector<Pointer>& set) {
    // Swallows just the next press, since the count is cleared here. The ids are kept so that up
    // drops their releases too; otherwise the game would see touches end that never began.
    if (focusClickFrames_ > 0) {
        focusClickFrames_ = 0;
        for (const Pointer& p : set) focusClick_.insert(p.id);
        return;
    }
    MenuFocus::hide();  // a pointer took over from the keys
    Director& d = Director::get();
    std::vector<Touch> touches;
    for (const Pointer& p : set) {
        Vec2 v = d.windowToView({p.x, p.yFromTop});
        touches.push_back(active_[p.id] = Touch{p.id, v, v});
    }
    d.touchesBegan(touches);
}

void InputRouter::move(const std::vector<Pointer>& set) {
    Director& d = Director::get();
    std::vector<Touch> touches;
    for (const Pointer& p : set) {
        // A pointer that moves without a press, such as a hovering mouse, has no entry and is
        // skipped. startLocation stays as down set it.
        auto it = active_.find(p.id);
        if (it == active_.end()) continue;
        it->second.location = d.windowToView({p.x, p.yFromTop});
        touches.push_back(it->second);
    }
    if (!touches.empty()) d.touchesMoved(touches);
}

void InputRouter::up(const std::vector<Pointer>& set) {
    Director& d = Director::get();
    std::vector<Touch> touches;
    for (const Pointer& p : set) {
        if (focusClick_.erase(p.id)) continue;
        touches.push_back(ending(p.id, d.windowToView({p.x, p.yFromTop})));
    }
    if (!touches.empty()) d.touchesEnded(touches);
}

// Several sources can hold one action, and the Director hears only of the first press and the last
// release. With space and pad A both bound to action 1, space down begins it, A down and space up
// are silent, and A up ends it.
void InputRouter::holdAction(int action, int source, bool pressed) {
    std::set<int>& holders = actionHolders_[action];
    const bool wasHeld = !holders.empty();
    if (pressed) holders.insert(source);
    else holders.erase(source);
    if (wasHeld == !holders.empty()) return;
    if (pressed) Director::get().actionBegan(action);
    else Director::get().actionEnded(action);
}

void InputRouter::begin(int source, Meaning m, int action) {
    end(source);  // a press never arrives twice without its release, but be safe
    // With a menu in view a bound key works by its meaning and starts no action; action 0 means
    // nothing is bound.
    const bool menus = MenuFocus::anyInView();
    if (!menus && action != 0) {
        held_[source] = {Held::Action, action};
        holdAction(action, source, true);
        return;
    }
    Held held = Held::Nothing;
    switch (m) {
    case Meaning::Left:
    case Meaning::Right: {
        if (!menus) break;
        const int side = m == Meaning::Left ? -1 : 1;
        Button* arrow = nullptr;
        // True with a null arrow still counts as handled: nothing is tapped, and the focus stays
        // where it is.
        if (MenuFocus::pageButton(side, arrow)) {
            if (arrow) {
                Vec2 c = MenuFocus::centre(*arrow);
                touchDown(kFocusTouch, c);
                touchUp(kFocusTouch, c);
            }
        } else {
            MenuFocus::move({float(side), 0});
        }
        break;
    }
    case Meaning::PageLeft:
    case Meaning::PageRight: {
        Button* arrow = nullptr;
        if (MenuFocus::pageButton(m == Meaning::PageLeft ? -1 : 1, arrow) && arrow) {
            Vec2 c = MenuFocus::centre(*arrow);
            touchDown(kFocusTouch, c);
            touchUp(kFocusTouch, c);
        }
        break;
    }
    case Meaning::Up:
    case Meaning::Down:
        if (menus) MenuFocus::move({0, m == Meaning::Up ? 1.0f : -1.0f});
        break;
    case Meaning::Press:
        if (menus) held = Held::Press;
        break;
    case Meaning::Back: held = Held::Back; break;
    case Meaning::Escape: held = Held::Escape; break;
    case Meaning::None: break;
    }
    if (held == Held::Press) {
        // The first press only shows where the focus is.
        if (!MenuFocus::isShown()) {
            MenuFocus::move({0, 0});
            held = Held::Nothing;
        } else if (Button* b = MenuFocus::focused()) {
            // The button stays pressed until end lifts the touch, just as under a finger.
            touchDown(kFocusTouch, MenuFocus::centre(*b));
        } else {
            held = Held::Nothing;
        }
    }
    // Moves and page taps are over by now, so they are not recorded and end returns early for
    // them.
    if (held != Held::Nothing) held_[source] = {held, 0};
}

void InputRouter::end(int source) {
    auto it = held_.find(source);
    if (it == held_.end()) return;
    Hold hold = it->second;
    held_.erase(it);
    switch (hold.what) {
    case Held::Action: holdAction(hold.action, source, false); break;
    case Held::Press: {
        // Lifted where it went down: the button fires if it is still there.
        auto t = active_.find(kFocusTouch);
        if (t != active_.end()) touchUp(kFocusTouch, t->second.startLocation);
        break;
    }
    // Back and Escape reach the game on release, not on the press.
    case Held::Back: Director::get().keyReleased(Key::Back); break;
    case Held::Escape: Director::get().keyReleased(Key::Escape); break;
    case Held::Nothing: break;
    }
}

void InputRouter::key(int keycode, bool pressed) {
    Meaning m = Meaning::None;
    switch (keycode) {
    case SDLK_LEFT:
    case SDLK_a: m = Meaning::Left; break;
    case SDLK_RIGHT:
    case SDLK_d: m = Meaning::Right; break;
    case SDLK_UP:
    case SDLK_w: m = Meaning::Up; break;
    case SDLK_DOWN:
    case SDLK_s: m = Meaning::Down; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: m = Meaning::Press; break;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: m = Meaning::Escape; break;
    case SDLK_AC_BACK: m = Meaning::Back; break;
    default: break;
    }
    const int action = actions_.ofKey(keycode);
    if (m == Meaning::None && action == 0) return;
    // A release needs only the source, as held_ remembers what the press came to mean.
    if (pressed) begin(keycode, m, action);
    else end(keycode);
}

void InputRouter::pad(PadButton b, bool pressed) {
    Meaning m = Meaning::None;
    switch (b) {
    case PadButton::A: m = Meaning::Press; break;
    case PadButton::B:
    case PadButton::Start:
    // The pad's Back acts as Escape; Meaning::Back comes only from the SDLK_AC_BACK key.
    case PadButton::Back: m = Meaning::Escape; break;
    case PadButton::DpLeft: m = Meaning::Left; break;
    case PadButton::DpRight: m = Meaning::Right; break;
    case PadButton::DpUp: m = Meaning::Up; break;
    case PadButton::DpDown: m = Meaning::Down; break;
    case PadButton::LeftShoulder: m = Meaning::PageLeft; break;
    case PadButton::RightShoulder: m = Meaning::PageRight; break;
    default: break;
    }
    const int action = actions_.ofPad(b);
    if (m == Meaning::None && action == 0) return;
    int source = kPadSource + int(b);
    if (pressed) begin(source, m, action);
    else end(source);
}

void ActionBindings::bindKey(std::string_view keyName, int action) {
    const SDL_Keycode key = SDL_GetKeyFromName(std::string(keyName).c_str());
    assert(key != SDLK_UNKNOWN && "a key bound by a name SDL does not know");
    assert(action > 0 && "actions are numbered from 1");
    // Where asserts are compiled out, an unknown name is dropped here rather than bound to
    // SDLK_UNKNOWN.
    if (key != SDLK_UNKNOWN) keys_[int(key)] = action;
}

void ActionBindings::bindPad(PadButton button, int action) {
    assert(action > 0 && "actions are numbered from 1");
    pads_[button] = action;
}

int ActionBindings::ofKey(int keycode) const {
    auto it = keys_.find(keycode);
    return it == keys_.end() ? 0 : it->second;
}

int ActionBindings::ofPad(PadButton button) const {
    auto it = pads_.find(button);
    return it == pads_.end() ? 0 : it->second;
}

}  // namespace eng
