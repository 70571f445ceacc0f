// The player's car by `carSelected`: model and tuning. Speeds in degrees per
// frame; trailOffset in layout units behind the car's centre.
#pragma once

struct CarTuning {
    const char* model;
    float speedLimit, brakeLimit, speedFactor, brakeFactor;
    int trailOffset;
};

// Any value outside 0..4 gives the first car.
const CarTuning& carTuning(int carSelected);
