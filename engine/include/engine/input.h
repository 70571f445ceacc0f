// Input as the screens see it. On desktop the left mouse button is one touch,
// SDL touch events are touches, and holding Left/A or Right/D acts as a finger
// held on the left or right half of the window. Escape, Backspace and the
// phone's Back are the Back key, the only key the screens receive.
#pragma once

#include "engine/math.h"

namespace eng {

struct Touch {
    int id = 0;
    Vec2 location;       // window points, origin bottom left
    Vec2 startLocation;  // where this touch began
};

enum class Key { Back };

}  // namespace eng
