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

// What a car gives, for the garage's stats: its top speed and the bite of its
// brakes (speed lost a frame), each as a share of the best car's (0..1].
struct CarRating {
    float speed, braking;
};
CarRating carRating(int carSelected);
