// The snow circuit's race: two rings that touch near the middle of the
// screen, snow falling over the whole scene, eight snowy trees. Everything it
// changes in the base race is data (circuitOf(2)); it adds no rule of its own.
#pragma once

#include "race/RaceLayer.h"

class Level2 : public RaceLayer {
public:
    Level2();
    static std::shared_ptr<eng::Scene> createScene();
    const char* className() const override { return "Level2"; }

protected:
    std::shared_ptr<eng::Scene> newRace() const override;
};
