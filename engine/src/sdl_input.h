// SDL's pointer, finger and key events as the game's input, for the hosts that
// take their events from SDL (the desktop's and the browser's).
#pragma once

#include <SDL.h>

namespace eng {

class Host;
class HostEvents;

// Delivers `e` to the game when it is a left-button mouse event, a finger or
// a key (keys through the host, for its own keys first); true when it was one.
// Mouse positions come in window points and are scaled to drawable pixels;
// fingers come as parts of the window. The mouse is touch 0, finger N is
// touch N % 1000 + 1; SDL's mouse events made from fingers are left out.
bool deliverSdlInput(const SDL_Event& e, Host& host, HostEvents& events);

}  // namespace eng
