/*
 * Runs the two-coin race on circuit 4, binding the base race to this object's own angles and pedal
 * flags.
 */
#include "Level4.h"

#include "engine/json.h"

Level4::Level4() : TwoCoinRace(circuitOf(4)) {
    bindPlayerAngle(angle);
    bindOpponentAngle(1, opponentAngle);
    bindPedals(brakeFlag, throttleFlag);
}

std::shared_ptr<eng::Scene> Level4::createScene() { return makeScene<Level4>(); }

std::shared_ptr<eng::Scene> Level4::newRace() const { return createScene(); }

void Level4::writeOwnState(eng::JsonWriter& out) const {
    // Keeps the second coin's velocity in the output, which this override would otherwise drop.
    TwoCoinRace::writeOwnState(out);
    out.field("angle", angle);
    out.field("opponentAngle", opponentAngle);
    out.field("brakeFlag", brakeFlag);
    out.field("throttleFlag", throttleFlag);
}
