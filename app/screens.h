// The screens and how the game moves between them. Every move replaces the
// running scene by a freshly built one; the screens reach each other only
// through these, so the whole flow reads here:
//   launch -> splash -> garage -> track selection -> race -> race again | garage
//   track selection (home, Back) -> garage; garage title view (Back) -> end
#pragma once

#include "engine/node.h"

#include <memory>
#include <string>
#include <vector>

// The splash that opens the game and hands over to the garage by itself.
std::shared_ptr<eng::Scene> createSplashScene();
// The garage, where every trip back from a race or the track selection lands.
std::shared_ptr<eng::Scene> createGarageScene();
// The track selection, after a car has been chosen.
std::shared_ptr<eng::Scene> createTrackSelectionScene();
// The race of circuit `track`, numbered 1 to 5 as its class `Level1`..`Level5`
// and its screen "race1".."race5"; nullptr for any other number. (The
// carousel's index `trackSelected`, stored as "TrackChoose", is 0..4.)
std::shared_ptr<eng::Scene> createRaceScene(int track);

// The screens `--start` can name: "race1".."race5", "garage", "tracks",
// "splash", "blank". False and a reason when the screen is unknown or not
// built yet.
bool checkScreenName(const std::string& name, std::string& error);
std::shared_ptr<eng::Scene> createNamedScreen(const std::string& name);
// The images a named screen draws in its first frame (for decoding them ahead).
std::vector<std::string> screenImages(const std::string& name);
// The models a named screen loads in its set-up (for loading them ahead).
std::vector<std::string> screenModels(const std::string& name);
