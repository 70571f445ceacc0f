// The first race's hint: a small overlay that says which half of the screen,
// key or pad button accelerates, brakes and pauses. It stays until the
// player's first throttle, then fades; from then on it is not shown again
// (the flag "firstRaceHintSeen" of our own settings). It is drawn only: it
// takes no touch and changes nothing the race computes.
#pragma once

#include "engine/node.h"

#include <string>
#include <vector>

namespace FirstRaceHint {

/// Adds the hint to a race layer placed at `layerPosition` (layout units),
/// unless the player has seen it.
void addTo(eng::Layer& race, eng::Vec2 layerPosition);

/// The images the hint draws from the race's first frame (none once seen).
std::vector<std::string> imagesAtStart();

/// The first throttle: the hint fades out and is remembered as seen.
void throttled(eng::Layer& race);

}  // namespace FirstRaceHint
