/*
 * Turns a screen name or a circuit number into the scene to run. checkScreenName vets a name,
 * createNamedScreen builds its scene, and screenImages lists the images that scene shows first, so
 * they can be decoded ahead. Each of the three spells out the names itself, so a new screen has to
 * be added to all of them.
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

// `track` counts from 0 while the screen names count from 1, so track 0 is "race1". A number
// outside 0 to 4 gives a null scene.
std::shared_ptr<eng::Scene> createRaceScene(int track) {
    switch (track) {
    case 0: return Level1::createScene();
    case 1: return Level2::createScene();
    case 2: return Level3::createScene();
    case 3: return Level4::createScene();
    case 4: return Level5::createScene();
    default: return nullptr;
    }
}

bool checkScreenName(const std::string& name, std::string& error) {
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
    // "race3" gives '3' - '1' = 2, which is Level3. Any other fifth character, as in "race9",
    // falls outside 0 to 4 and ends as a null scene.
    if (name.size() == 5 && name.compare(0, 4, "race") == 0) return createRaceScene(name[4] - '1');
    if (name == "splash") return createSplashScene();
    if (name == "garage") return createGarageScene();
    if (name == "tracks") return createTrackSelectionScene();
    return nullptr;
}

std::vector<std::string> screenImages(const std::string& name) {
    std::string unused;
    // circuitOf is given 1 to 5 here, not the 0 to 4 of createRaceScene. The name check comes
    // first, so a name such as "race9" does not reach it.
    if (name.size() == 5 && name.compare(0, 4, "race") == 0 && checkScreenName(name, unused))
        return RaceLayer::imagesAtStart(circuitOf(name[4] - '0'));
    if (name == "splash") return newScene::imagesAtStart();
    if (name == "garage") return CarMenu::imagesAtStart();
    if (name == "tracks") return MainMenu::imagesAtStart();
    // A blank or unknown screen has nothing to decode ahead.
    return {};
}
