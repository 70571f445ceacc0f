#include "Level3.h"

#include "app/game_state.h"
#include "engine/actions.h"
#include "engine/log.h"

#include <cmath>

using namespace eng;

namespace {
// Flat distance, in layout units, at which a crossing car hits the player's.
constexpr float kReach = 50;
}  // namespace

Level3::Level3() : RaceLayer(circuitOf(3)) {
    bindPlayerAngle(angle);
    bindPedals(brakeFlag, throttleFlag);
}

std::shared_ptr<Scene> Level3::createScene() { return makeScene<Level3>(); }

std::shared_ptr<Scene> Level3::newRace() const { return createScene(); }

void Level3::afterOpponents() {
    // Crossing car k's turns: at the right end, then back at the left end.
    using Turn = void (Level3::*)();
    static constexpr Turn kTurns[4][2] = {{&Level3::flipCallX1, &Level3::flipCallY1},
                                          {&Level3::flipCallX2, &Level3::flipCallY2},
                                          {&Level3::flipCallX3, &Level3::flipCallY3},
                                          {&Level3::flipCallX4, &Level3::flipCallY4}};
    for (int k = 0; k < 4; ++k) {
        const Shuttle& s = circuit().opponents[size_t(k)].shuttle;
        const Turn there = kTurns[k][0], back = kTurns[k][1];
        // Moves go to absolute points: the first leaves from the start point,
        // every later one runs between the two ends.
        opponents[k]->runAction(repeatForever(sequence({
            moveTo(s.seconds, s.rightEnd),
            callFunc([this, there] { (this->*there)(); }),
            moveTo(s.seconds, s.leftEnd),
            callFunc([this, back] { (this->*back)(); }),
        })));
    }
}

void Level3::turn(int car, float heading) {
    Node* n = opponents[car - 1];
    Vec3 r = n->rotation3D();
    r.z = heading;
    n->setRotation3D(r);
}

void Level3::update(float) {
    activateOpponents();
    stepCoins();
    lapIfDue();
    logLine("%f", speed);
    stepSpeed();
    movePlayer();
    checkCrashes();
}

void Level3::checkCrashes() {
    const Vec2 car = playerCar->position();
    for (int k = 1; k <= 4; ++k) {
        Node* other = opponents[k - 1];
        const Vec2 gap = other->position() - car;
        if (!opponentActive(k) || std::hypot(gap.x, gap.y) >= kReach) continue;
        other->stopAllActions();
        crashWith(k);
        return;
    }
}

void Level3::writeOwnState(JsonWriter& out) const {
    out.field("angle", angle);
    out.field("brakeFlag", brakeFlag);
    out.field("throttleFlag", throttleFlag);
}
