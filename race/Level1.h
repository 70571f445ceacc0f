// The base circuit's race: the race core with the base circuit's
// description, and nothing of its own.
#pragma once

#include "RaceLayer.h"

class Level1 : public RaceLayer {
public:
    Level1();
    static std::shared_ptr<eng::Scene> createScene();
    const char* className() const override { return "Level1"; }

protected:
    std::shared_ptr<eng::Scene> newRace() const override;
};
