/*
 * Maps circuit numbers and screen names to the scenes' factories, and names to the images and
 * models to load ahead. A name is checked by checkScreenName, then built by createNamedScreen,
 * while screenImages and screenModels answer for the same names. Race names go through
 * raceTrackOf, which turns them into the circuit number that createRaceScene takes.
 */
#include "screens.h"

#include "intro/newScene.h"
#include "menus/CarMenu.h"
#include "menus/MainMenu.h"
#include "race/Level1.h"
#include "race/RaceLayer.h"
#include "race/circuit.h"
#include "tracks/Level2.h"
#include "tracks/Level3.h"
#include "tracks/Level4.h"
#include "tracks/Level5.h"

std::shared_ptr<eng::Scene> createSplashScene() { return newScene::createScene(); }

std::shared_ptr<eng::Scene> createGarageScene() { return CarMenu::createScene(); }

std::shared_ptr<eng::Scene> createTrackSelectionScene() { return MainMenu::createScene(); }

std::shared_ptr<eng::Scene> createRaceScene(int track) {
    switch (track) {
    case 1: return Level1::createScene();
    case 2: return Level2::createScene();
    case 3: return Level3::createScene();
    case 4: return Level4::createScene();
    case 5: return Level5::createScene();
    default: return nullptr;
    }
}

namespace {

// The circuit of "race1".."race5", 1 to 5; 0 for any other name.
int raceTrackOf(const std::string& name) {
    // The exact length keeps out "race" and "race10" and guarantees that name[4] exists; "race3"
    // then gives '3' - '0' = 3.
    if (name.size() != 5 || name.compare(0, 4, "race") != 0) return 0;
    const int track = name[4] - '0';
    return track >= 1 && track <= kCircuitCount ? track : 0;
}

}  // namespace

bool checkScreenName(const std::string& name, std::string& error) {
    // Each name here needs its branch in createNamedScreen, or it passes the check and then builds
    // nullptr.
    static const char* known[] = {"race1", "race2", "race3", "race4", "race5", "garage", "tracks", "splash", "blank"};
    for (const char* k : known)
        if (name == k) return true;
    error = "unknown screen \"" + name + "\" (race1..race5, garage, tracks, splash, blank)";
    return false;
}

std::shared_ptr<eng::Scene> createNamedScreen(const std::string& name) {
    if (name == "blank") {
        auto scene = eng::Scene::create();
        scene->addChild(eng::Layer::create());
        return scene;
    }
    // Circuit 0 means not a race and counts as false, so the other names fall through to the tests
    // below.
    if (int track = raceTrackOf(name)) return createRaceScene(track);
    if (name == "splash") return createSplashScene();
    if (name == "garage") return createGarageScene();
    if (name == "tracks") return createTrackSelectionScene();
    return nullptr;
}

std::vector<std::string> screenImages(const std::string& name) {
    if (int track = raceTrackOf(name)) return RaceLayer::imagesAtStart(circuitOf(track));
    if (name == "splash") return newScene::imagesAtStart();
    if (name == "garage") return CarMenu::imagesAtStart();
    if (name == "tracks") return MainMenu::imagesAtStart();
    // "blank" ends here with nothing to decode, as does an unknown name.
    return {};
}

std::vector<std::string> screenModels(const std::string& name) {
    if (name == "garage") return CarMenu::modelsAtStart();
    return {};
}
