#include "gamepad.h"

#include "engine/log.h"

namespace eng {

namespace {

// A trigger counts as pressed past a third of its travel, and as let go below
// a sixth, so a resting finger does not flicker it.
constexpr Sint16 kTriggerDown = 32767 / 3, kTriggerUp = 32767 / 6;

// Goes by name: SDL's string for the button is looked up among the engine's own. On false, out is
// not to be read.
bool toPadButton(Uint8 sdlButton, PadButton& out) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(sdlButton));
    return name && padButtonFromName(name, out);
}

}  // namespace

void Gamepads::startOpening(bool background) {
    if (started_) return;
    started_ = true;
    if (background) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    auto openSide = [this] {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            logWarning("PAD: game controllers cannot be used (%s)", SDL_GetError());
        opened_ = true;
    };
#ifdef __EMSCRIPTEN__
    // The browser's pads are known at once, and only on the page's thread.
    openSide();
    waitReady();
#else
    opener_ = std::thread(openSide);
#endif
}

bool Gamepads::ready() {
    if (!started_ || !opened_) return false;
    if (!joined_) waitReady();
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

void Gamepads::waitReady() {
    if (!started_ || joined_) return;
    if (opener_.joinable()) opener_.join();
    joined_ = true;
    // Pads plugged in before the side opened: their "added" events may have
    // come and gone while it was opening.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

// The same pad can arrive twice, from the scan in waitReady() and from its own "added" event. The
// instance id tells, and the second open is closed again to keep SDL's count at one.
void Gamepads::open(int index) {
    if (!SDL_IsGameController(index)) return;
    SDL_GameController* c = SDL_GameControllerOpen(index);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {
        SDL_GameControllerClose(c);  // already ours: SDL counts opens
        return;
    }
    pads_[id].controller = c;
    const char* name = SDL_GameControllerName(c);
    logLine("pad connected: %s", name ? name : "unnamed pad");
}

bool Gamepads::handleEvent(const SDL_Event& e, InputRouter& input) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (ready()) open(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return true;
        Pad& pad = it->second;
        // Whatever it held is let go.
        if (pad.triggerDown[0]) input.pad(PadButton::LeftTrigger, false);
        if (pad.triggerDown[1]) input.pad(PadButton::RightTrigger, false);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            PadButton pb;
            if (SDL_GameControllerGetButton(pad.controller, SDL_GameControllerButton(b)) && toPadButton(Uint8(b), pb))
                input.pad(pb, false);
        }
        const char* name = SDL_GameControllerName(pad.controller);
        logLine("pad removed: %s", name ? name : "unnamed pad");
        SDL_GameControllerClose(pad.controller);
        pads_.erase(it);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadButton b;
        if (pads_.count(e.cbutton.which) && toPadButton(e.cbutton.button, b))
            input.pad(b, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        auto it = pads_.find(e.caxis.which);
        if (it == pads_.end()) return true;
        int side = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT    ? 0
                   : e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1
                                                                      : -1;
        if (side < 0) return true;
        bool& down = it->second.triggerDown[side];
        bool now = down ? e.caxis.value > kTriggerUp : e.caxis.value >= kTriggerDown;
        if (now != down) {
            down = now;
            input.pad(side == 0 ? PadButton::LeftTrigger : PadButton::RightTrigger, now);
        }
        return true;
    }
    default: return false;
    }
}

void Gamepads::pressVirtual(PadButton button, bool down) {
    // Blocks while the side is still opening. If startOpening() was never called there is nothing
    // to wait for, and ready() drops the press.
    waitReady();
    if (!ready()) return;
    if (!virtual_) {
        virtualIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                  SDL_CONTROLLER_BUTTON_MAX, 0);
        virtual_ = virtualIndex_ >= 0 ? SDL_JoystickOpen(virtualIndex_) : nullptr;
        if (!virtual_) {
            logWarning("PAD: no virtual pad (%s)", SDL_GetError());
            return;
        }
        // A virtual axis rests at its middle, which a trigger reads as half
        // pressed: rest them at the bottom of their travel.
        SDL_JoystickSetVirtualAxis(virtual_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(virtual_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        open(virtualIndex_);
    }
    // SDL's virtual pad lays out its buttons and axes in the game controller's order.
    if (button == PadButton::LeftTrigger || button == PadButton::RightTrigger) {
        int axis = button == PadButton::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(virtual_, axis, down ? 32767 : -32768);
    } else {
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(padButtonName(button));
        SDL_JoystickSetVirtualButton(virtual_, b, down ? 1 : 0);
    }
}

// Joins the opener first, since destroying a std::thread that is still joinable ends the program.
// A second call, as from the destructor, finds no pads and no virtual pad left.
void Gamepads::close() {
    waitReady();
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (virtual_) {
        SDL_JoystickClose(virtual_);
        SDL_JoystickDetachVirtual(virtualIndex_);
        virtual_ = nullptr;
    }
}

}  // namespace eng
