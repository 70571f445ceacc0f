// The host's game pads: SDL's game controller side with its mapping database
// (SDL's own, plus SDL_GAMECONTROLLERCONFIG / SDL_GAMECONTROLLERCONFIG_FILE),
// pads connected and removed while the game runs, and a virtual pad that a
// test script presses.
//
// Opening SDL's joystick side can take from a moment to seconds on some
// systems, so it is opened on a worker thread while the first frames are drawn;
// the main thread touches no pad until it is open.
#pragma once

#include "engine/input.h"

#include <SDL.h>

#include <atomic>
#include <map>
#include <thread>

namespace eng {

class Gamepads {
public:
    ~Gamepads() { close(); }
    // Starts opening the controller side. `background`: take pad input even
    // without window focus (headless runs have no focus).
    void startOpening(bool background);
    // True once open; the first call after that opens the pads already there.
    bool ready();
    // Waits until open (a script's pad press must land on its frame).
    void waitReady();
    // Device and button events; true when the event was a pad's.
    bool handleEvent(const SDL_Event& e, InputRouter& input);
    // The script's pad: attached on first use, pressed through SDL.
    void pressVirtual(PadButton button, bool down);
    void close();

private:
    void open(int deviceIndex);
    std::thread opener_;
    std::atomic<bool> opened_{false};
    bool started_ = false, joined_ = false;
    struct Pad {
        SDL_GameController* controller = nullptr;
        bool triggerDown[2] = {};  // left, right: the triggers are axes
    };
    std::map<SDL_JoystickID, Pad> pads_;
    int virtualIndex_ = -1;
    SDL_Joystick* virtual_ = nullptr;
};

}  // namespace eng
