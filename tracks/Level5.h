// The green circuit's race: the half-lap coin on the shared race state, and
// no trails or smoke (its description has none).
#pragma once

#include "TwoCoinRace.h"

class Level5 : public TwoCoinRace {
public:
    Level5();
    static std::shared_ptr<eng::Scene> createScene();
    const char* className() const override { return "Level5"; }

protected:
    std::shared_ptr<eng::Scene> newRace() const override;
};
