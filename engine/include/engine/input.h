// Input as the screens see it. On desktop the left mouse button is one touch,
// SDL touch events are touches, and holding Left/A or Right/D acts as a finger
// held on the left or right half of the window. Escape, Backspace and the
// phone's Back are the Back key, the only key the screens receive.
#pragma once

#include "engine/math.h"

#include <map>

namespace eng {

struct Touch {
    int id = 0;
    Vec2 location;       // window points, origin bottom left
    Vec2 startLocation;  // where this touch began
};

enum class Key { Back };

// Turns the host's raw input into touches for the director: pointer or finger
// events in window points with the origin at the top left, and the pedal keys,
// which hold a finger on the left or the right half of the window while down.
class TouchInput {
public:
    void down(int id, float x, float yFromTop);
    void move(int id, float x, float yFromTop);
    void up(int id, float x, float yFromTop);
    // A press is a touch that begins on that half, a release one that ends there.
    void pedalKey(bool left, bool pressed);
    bool isDown(int id) const { return active_.count(id) != 0; }

    static constexpr int kLeftPedal = 1001, kRightPedal = 1002;

private:
    static Vec2 flip(float x, float yFromTop);
    std::map<int, Touch> active_;
};

}  // namespace eng
