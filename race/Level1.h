// The base circuit's race.
#pragma once

#include "RaceLayer.h"

class Level1 : public RaceLayer {
public:
    static std::shared_ptr<eng::Scene> createScene();
    bool init() override;
    void update(float dt) override;
    const char* className() const override { return "Level1"; }

    // Named scenery, kept for the checks that look at the set-up.
    eng::Model* trees[5] = {};

protected:
    std::shared_ptr<eng::Scene> newRace() const override { return createScene(); }
    const char* pauseLogLine() const override { return "yoooooooooooooo"; }
};
