/*
 * Runs the two-coin race on circuit 5's data, adding no state.
 */
#include "Level5.h"

Level5::Level5() : TwoCoinRace(circuitOf(5)) {}

std::shared_ptr<eng::Scene> Level5::createScene() { return makeScene<Level5>(); }

std::shared_ptr<eng::Scene> Level5::newRace() const { return createScene(); }
