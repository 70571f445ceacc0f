/*
 * Runs the base race on circuit 2's data, restarting through createScene().
 */
#include "Level2.h"

Level2::Level2() : RaceLayer(circuitOf(2)) {}

std::shared_ptr<eng::Scene> Level2::createScene() { return makeScene<Level2>(); }

std::shared_ptr<eng::Scene> Level2::newRace() const { return createScene(); }
