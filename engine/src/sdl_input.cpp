/*
 * Translates SDL pointer, finger and key events into calls on the game's input router, with
 * positions in drawable pixels. Keys go through the host instead, which gets `events` to pass them
 * on.
 */
#include "sdl_input.h"

#include "engine/host.h"

namespace eng {

namespace {

constexpr int kMouseTouch = 0;  // the left mouse button is one finger

// The + 1 keeps fingers apart from the mouse's 0: finger 0 is touch 1, finger 999 is touch 1000,
// and finger 1000 is touch 1 again.
int fingerTouch(SDL_FingerID id) { return int(id % 1000) + 1; }

}  // namespace

bool deliverSdlInput(const SDL_Event& e, Host& host, HostEvents& events) {
    InputRouter& input = events.input();
    const Size points = host.windowPoints(), pixels = host.drawablePixels();
    // 800 points over 1600 pixels scale by 2; a window without size scales by 1, avoiding a
    // division by zero.
    const float sx = points.width > 0 ? pixels.width / points.width : 1;
    const float sy = points.height > 0 ? pixels.height / points.height : 1;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
            if (e.type == SDL_MOUSEBUTTONDOWN) input.down(kMouseTouch, float(e.button.x) * sx, float(e.button.y) * sy);
            else input.up(kMouseTouch, float(e.button.x) * sx, float(e.button.y) * sy);
        }
        return true;
    case SDL_MOUSEMOTION:
        // Moving without the left button held is no touch.
        if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
            input.move(kMouseTouch, float(e.motion.x) * sx, float(e.motion.y) * sy);
        return true;
    case SDL_FINGERDOWN:
        input.down(fingerTouch(e.tfinger.fingerId), e.tfinger.x * pixels.width, e.tfinger.y * pixels.height);
        return true;
    case SDL_FINGERMOTION:
        input.move(fingerTouch(e.tfinger.fingerId), e.tfinger.x * pixels.width, e.tfinger.y * pixels.height);
        return true;
    case SDL_FINGERUP:
        input.up(fingerTouch(e.tfinger.fingerId), e.tfinger.x * pixels.width, e.tfinger.y * pixels.height);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key is delivered once; its repeats are swallowed.
        if (!e.key.repeat) host.key(e.key.keysym.sym, e.type == SDL_KEYDOWN, events);
        return true;
    default: return false;
    }
}

}  // namespace eng
