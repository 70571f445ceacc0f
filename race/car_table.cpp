/*
 * Looks up a car's row in one constant table and rates it against the table's own maxima, so
 * editing one row can shift the rating of every car.
 */
#include "car_table.h"

#include <algorithm>

namespace {

const CarTuning kCars[5] = {
    {"res/yellowcar.c3b", 2.0f, 0.8f, 0.04f, 0.02f, 20},
    {"res/pinkcar.c3b", 2.2f, 0.8f, 0.05f, 0.035f, 20},
    {"res/bluecar.c3b", 3.0f, 0.7f, 0.07f, 0.05f, 40},
    {"res/sportscar1.c3b", 3.5f, 0.5f, 0.08f, 0.07f, 40},
    {"res/sportscar2.c3b", 4.0f, 0.3f, 0.09f, 0.09f, 40},
};

}  // namespace

const CarTuning& carTuning(int carSelected) {
    if (carSelected < 0 || carSelected > 4) return kCars[0];
    return kCars[carSelected];
}

CarRating carRating(int carSelected) {
    float topSpeed = 0, topBrake = 0;
    for (const CarTuning& c : kCars) {
        topSpeed = std::max(topSpeed, c.speedLimit);
        topBrake = std::max(topBrake, c.brakeFactor);
    }
    const CarTuning& car = carTuning(carSelected);
    // Car 0 gets 2.0 / 4.0 = 0.5 for speed and 0.02 / 0.09, about 0.22, for braking.
    return {car.speedLimit / topSpeed, car.brakeFactor / topBrake};
}
