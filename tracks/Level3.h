// The water circuit's race: the player's ring on an island, crossed by
// traffic that shuttles along a straight from one side of the screen to the
// other for ever. There is no physics world: a crash is a car within 50
// layout units of an active crossing car, found in the step. The player's
// angle and the pedal flags are this race's own, so every race starts at
// angle 0 with both pedals up.
#pragma once

#include "race/RaceLayer.h"

class Level3 : public RaceLayer {
public:
    Level3();
    static std::shared_ptr<eng::Scene> createScene();
    const char* className() const override { return "Level3"; }

    float angle = 0;       // the player's place on the ring, degrees
    int brakeFlag = 0;     // 1 while a brake touch is held
    int throttleFlag = 0;  // 1 while a throttle touch is held

    // Activation, coin, lap, the speed line, speed, the car and its trails,
    // then the crash checks.
    void update(float dt) override;

    // The turns at the ends of the straight: X faces crossing car k left for
    // the way back (heading 90), Y right again (270, where it started).
    void flipCallX1() { turn(1, 90); }
    void flipCallX2() { turn(2, 90); }
    void flipCallX3() { turn(3, 90); }
    void flipCallX4() { turn(4, 90); }
    void flipCallY1() { turn(1, 270); }
    void flipCallY2() { turn(2, 270); }
    void flipCallY3() { turn(3, 270); }
    void flipCallY4() { turn(4, 270); }

protected:
    std::shared_ptr<eng::Scene> newRace() const override;
    // Starts the four crossing cars on their shuttles, hidden until they join.
    void afterOpponents() override;
    void writeOwnState(eng::JsonWriter& out) const override;

private:
    void turn(int car, float heading);
    // The first active crossing car within reach stops where it is and the
    // crash begins; a second one in reach in the same step changes nothing.
    void checkCrashes();
};
