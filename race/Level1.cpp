/*
 * Runs the shared race core on circuit 1; another race is a fresh scene.
 */
#include "Level1.h"

Level1::Level1() : RaceLayer(circuitOf(1)) {}

std::shared_ptr<eng::Scene> Level1::createScene() { return makeScene<Level1>(); }

std::shared_ptr<eng::Scene> Level1::newRace() const { return createScene(); }
