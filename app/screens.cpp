#include "screens.h"

#include "menus/CarMenu.h"
#include "race/Level1.h"

std::shared_ptr<eng::Scene> createGarageScene() { return CarMenu::createScene(); }

std::shared_ptr<eng::Scene> createRaceScene(int track) {
    switch (track) {
    case 0: return Level1::createScene();
    default: return nullptr;
    }
}

bool checkScreenName(const std::string& name, std::string& error) {
    if (name == "blank" || name == "race1" || name == "garage") return true;
    static const char* later[] = {"race2", "race3", "race4", "race5", "tracks", "splash"};
    for (const char* k : later)
        if (name == k) {
            error = "the screen \"" + name + "\" does not exist yet";
            return false;
        }
    error = "unknown screen \"" + name + "\" (race1..race5, garage, tracks, splash, blank)";
    return false;
}

std::shared_ptr<eng::Scene> createNamedScreen(const std::string& name) {
    if (name == "blank") {
        auto scene = eng::Scene::create();
        scene->addChild(eng::Layer::create());
        return scene;
    }
    if (name == "race1") return createRaceScene(0);
    if (name == "garage") return createGarageScene();
    return nullptr;
}
