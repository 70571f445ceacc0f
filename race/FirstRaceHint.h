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
/// unless the player has seen it. Each plate stands as near its own place as
/// it can while overlapping none of `keepClear` (what the race must keep in
/// sight: the player's ring, where the car cruises until the first throttle,
/// the coins, the HUD; view layout units, origin bottom left): the brake's on
/// the left half, the throttle's on the right, the pause's anywhere.
void addTo(eng::Layer& race, eng::Vec2 layerPosition, const std::vector<eng::Rect>& keepClear);

/// Where the plates of a race's hint stand (view layout units), none once
/// it has gone.
std::vector<eng::Rect> plates(const eng::Layer& race);

/// The images the hint draws from the race's first frame (none once seen).
std::vector<std::string> imagesAtStart();

/// The first throttle: the hint fades out and is remembered as seen.
void throttled(eng::Layer& race);

}  // namespace FirstRaceHint
