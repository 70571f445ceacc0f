// What the desktop host asks of X11 itself, where SDL does not tell.
#pragma once

struct SDL_Window;

namespace eng {

// Whether a window manager runs on the window's X display (one that says so,
// as every current one does). A window that is not on X11 counts as managed:
// its platform answers a fullscreen request itself.
bool windowManagerRuns(SDL_Window* window);

}  // namespace eng
