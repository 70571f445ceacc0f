// The screens and how the game moves between them. Every move replaces the
// running scene by a freshly built one.
#pragma once

#include "engine/node.h"

#include <memory>
#include <string>

// The garage, where every trip back from a race or the track selection lands.
std::shared_ptr<eng::Scene> createGarageScene();
// The race of circuit `track` (0..4); nullptr for any other value.
std::shared_ptr<eng::Scene> createRaceScene(int track);

// The screens `--start` can name: "race1".."race5", "garage", "tracks",
// "splash", "blank". False and a reason when the screen is unknown or not
// built yet.
bool checkScreenName(const std::string& name, std::string& error);
std::shared_ptr<eng::Scene> createNamedScreen(const std::string& name);
