#include "engine/input.h"

#include "engine/director.h"

namespace eng {

Vec2 TouchInput::flip(float x, float yFromTop) { return {x, Director::get().winSize().height - yFromTop}; }

void TouchInput::down(int id, float x, float yFromTop) {
    Touch t{id, flip(x, yFromTop), flip(x, yFromTop)};
    active_[id] = t;
    Director::get().touchesBegan({t});
}

void TouchInput::move(int id, float x, float yFromTop) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    it->second.location = flip(x, yFromTop);
    Director::get().touchesMoved({it->second});
}

void TouchInput::up(int id, float x, float yFromTop) {
    auto it = active_.find(id);
    Touch t{id, flip(x, yFromTop), flip(x, yFromTop)};
    if (it != active_.end()) {
        t.startLocation = it->second.startLocation;
        active_.erase(it);
    }
    Director::get().touchesEnded({t});
}

void TouchInput::pedalKey(bool left, bool pressed) {
    Size win = Director::get().winSize();
    int id = left ? kLeftPedal : kRightPedal;
    float x = left ? win.width * 0.25f : win.width * 0.75f;
    if (pressed && !isDown(id)) down(id, x, win.height / 2);
    if (!pressed && isDown(id)) up(id, x, win.height / 2);
}

}  // namespace eng
