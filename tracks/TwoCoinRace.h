// A race with a second coin half a lap from the first: picking it up scores
// a point and a coin of its own, so every lap on such a circuit scores twice.
// The desert and green circuits are built on it.
#pragma once

#include "race/RaceLayer.h"

class TwoCoinRace : public RaceLayer {
public:
    using RaceLayer::RaceLayer;

    eng::Model* coinTwo = nullptr;  // at the circuit's second coin place
    float coinTwoVelocity = 0;      // units per frame, as coinVelocity
    // The second coin's spin, run three times a frame like the lap coin's.
    void rotateCoinTwo() { rotateCoin(coinTwo); }

protected:
    void afterCoin() override;
    void stepCoins() override;
    void rearmCoins() override;
    void writeOwnState(eng::JsonWriter& out) const override;
    void writeOwnNodes(eng::JsonWriter& out) const override;
};
