// The desert circuit's race: the half-lap coin, and a race state of its own
// (the player's and opponent 1's angles, the pedal flags) that starts afresh
// with every race, while opponents 2-4 keep the shared angles.
#pragma once

#include "TwoCoinRace.h"

class Level4 : public TwoCoinRace {
public:
    Level4();
    static std::shared_ptr<eng::Scene> createScene();
    const char* className() const override { return "Level4"; }

    float angle = 0;          // the player's, degrees
    float opponentAngle = 0;  // opponent 1's, degrees
    int brakeFlag = 0;        // 1 while a brake touch is held
    int throttleFlag = 0;     // 1 while a throttle touch is held

protected:
    std::shared_ptr<eng::Scene> newRace() const override;
    void writeOwnState(eng::JsonWriter& out) const override;
};
