#include "MainMenu.h"

#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "app/screens.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/json.h"
#include "race/circuit.h"

#include <cmath>
#include <string>
#include "race/circuit.h"

using namespace eng;

namespace {

// The circuits of the carousel, by index (the value of trackSelected). Circuit
// i stands one layout width right of circuit i - 1; all but the first are
// lifted by the window's visible origin.
struct MenuTrack {
    const char* model;
    const char* texture;
    Vec3 position;
    int price;  // coins; circuit 0 is always owned
};
constexpr MenuTrack kTracks[5] = {
    {"res/newroad.c3b", "res/texture.png", {568, 320, 30}, 0},
    {"res/road2.c3b", "res/texture2.png", {1704, 370, 30}, 100},
    {"res/road3.c3b", "res/texture3.png", {2840, 370, 30}, 100},
    {"res/road4.c3b", "res/texture4.png", {3976, 370, 30}, 250},
    {"res/road5.c3b", "res/texture5.png", {5112, 390, 30}, 250},
};
constexpr int kPrices[5] = {kTracks[0].price, kTracks[1].price, kTracks[2].price, kTracks[3].price,
                            kTracks[4].price};
constexpr const char* kFont = "fonts/vantrifont.ttf";
// The circuits are seen smaller than they stand, about the middle of the room
// between the name plate and the buttons, each so that it fits there whole
// whichever way it has turned (the water circuit's straight is the longest).
constexpr float kTrackZoom[5] = {0.5f, 0.42f, 0.28f, 0.37f, 0.37f};
constexpr Vec2 kTrackZoomAbout{568, 290};
// Ours beside the title: the centred circuit's name plate, and the light the
// circuits stand in (over the shade, under the models).
constexpr Vec2 kNamePlateAt{568, 512};
constexpr float kNamePlateScale = 0.8f;
constexpr Vec2 kLightAt{568, 292};
constexpr float kLightGlobalZ = -500;
constexpr Color3B kInk{38, 22, 58};

std::string plateOf(int track, bool owned) {
    return std::string(owned ? "res/trackName" : "res/trackLocked") + std::to_string(track + 1) + ".png";
}

}  // namespace

std::vector<std::string> MainMenu::imagesAtStart() {
    std::vector<std::string> v = CarouselMenu::imagesAtStart();
    // The plate of the first circuit, where a first visit opens.
    v.insert(v.end(), {"res/bg.jpg", "res/black.png", "res/home.png", "res/trackLight.png", "res/trackName1.png"});
    for (const MenuTrack& t : kTracks) v.push_back(t.texture);
    return v;
}

MainMenu::MainMenu() : CarouselMenu(kTracksListFile, tracks, kPrices) {}

std::shared_ptr<Scene> MainMenu::createScene() {
    auto scene = Scene::create();
    if (auto layer = createLayer<MainMenu>()) scene->addChild(layer);
    return scene;
}

bool MainMenu::init() {
    if (!Layer::init()) return false;
    // The layout fitted to the window.
    const Vec2 origin = Director::get().visibleOrigin();
    designSize = kLayoutSize;
    fitLayoutToWindow(*this, designSize);
    setKeyboardEnabled(true);
    total = loadStoreKey("Distance");
    trackSelected = loadStoreKey("TrackChoose");
    // Home, select with its glow, buy with its price, coin and notice,
    // and the arrows: one menu.
    auto home = Button::create("res/home.png", "res/home.png", [this] { homeCall(); });
    home->setPosition(100, 560);
    home->setGlobalZOrder(1);  // over the turning circuits, like the title
    rescale(home.get());
    Buttons row = makeButtons({50, "100", true});
    auto menu = Menu::create({row.select, row.lock, home, row.left, row.right});
    addChild(menu, 10);
    menu->setPosition(0, 0);
    // The bank on its coin plate.
    makeBank({1016, 590});
    auto title = Label::createWithTTF("Select Track", kFont, 60);
    title->setPosition(568, 590);
    title->setColor(Color3B::white());
    title->enableOutline(kInk, 4);
    // Over the circuits, which reach up to it as they turn.
    title->setGlobalZOrder(1);
    rescale(title.get());
    title_ = title.get();
    addChild(title, 2);
    // The backdrop, darkened by a shade; both drawn before the models. Centred
    // on the view, the backdrop (1280 rows) shows only its middle 640: only
    // those go to the GPU. Nothing comes between the two, so the shade is
    // baked into those rows as they are uploaded, exactly as its blend would
    // darken them, and is not drawn: a full-screen blend less a frame.
    constexpr uint8_t kShadeOpacity = 200;
    auto backdrop = Sprite::createWithPart("res/bg.jpg", {0, 320, 1136, 640}, kShadeOpacity);
    backdrop->setPosition(568, 320);
    backdrop->setGlobalZOrder(-2000);
    addChild(backdrop, -10);
    auto shade = Sprite::create("res/black.png");
    shade->setPosition(568, 320);
    shade->setScale(15, 20);
    shade->setOpacity(kShadeOpacity);
    shade->setGlobalZOrder(-1000);
    shade->setVisible(false);  // in the backdrop's pixels
    addChild(shade, -7);
    auto light = Sprite::create("res/trackLight.png");
    light->setPosition(kLightAt);
    light->setScale(1.6f, 1.5f);
    light->setGlobalZOrder(kLightGlobalZ);
    addChild(light, -6);
    auto plate = Sprite::create(plateOf(0, true));
    plate->setPosition(kNamePlateAt);
    plate->setScale(kNamePlateScale);
    rescale(plate.get());
    plate->setGlobalZOrder(1);  // over the circuits, like the title
    namePlate_ = plate.get();
    addChild(plate, 2);
    // The circuits, each on a carrier tilted towards the viewer.
    for (int i = 0; i < 5; ++i) {
        Vec3 at = kTracks[i].position;
        if (i > 0) at.y += origin.y;
        trackModels[i] = addRowModel({-25, 2, 0, 0.09f}, kTracks[i].model, kTracks[i].texture, at);
    }
    setModelZoom(true, kTrackZoomAbout);
    // The carousel on the stored circuit, the locked ones darkened.
    placeOnStoredItem(trackSelected);
    showNamePlate();
    // Only the centred circuit shows while the row rests; its neighbours
    // come into sight as they slide in.
    showRowInView();
    runAction(repeatForever(callFunc([this] { showRowInView(); })));
    return true;
}

float MainMenu::modelZoomFor(const Node* model) const {
    for (int i = 0; i < 5; ++i)
        if (trackModels[i] == model) return kTrackZoom[i];
    return 1;
}

void MainMenu::showNamePlate() {
    const int k = currentTrack;
    namePlate_->setTexture(plateOf(k, k == 0 || tracks[k] != 0));
}

void MainMenu::showRowInView() {
    for (Model* m : trackModels) m->setVisible(std::fabs(m->position3D().x - 568) < 1136 - 0.5f);
}

void MainMenu::rotateTrack(Node* node) { node->setRotation(float(double(node->rotation()) + double(kSpinStep))); }

void MainMenu::onCentred(int k) { trackSelected = k; }

void MainMenu::showCentredItem() {
    CarouselMenu::showCentredItem();
    showNamePlate();
}

void MainMenu::buy() {
    const int k = currentTrack;
    // The flag in memory, as the last arrow press or the build read it. Too
    // few coins, an owned circuit, or a purchase that could not be saved: the
    // same refusal.
    if (k >= 1 && k <= 4 && tracks[k] == 0 && buyCentredItem()) {
        showBought("res/trackUnlockSound.mp3", nullptr);
        showNamePlate();
    } else {
        refuse();
    }
}

void MainMenu::select() {
    readTracksList();
    Audio::get().playEffect("res/start.mp3");
    total = saveBank(0);  // the bank as stored: another copy may have changed it
    saveStoreKey("TrackChoose", trackSelected);
    // The carousel counts its circuits from 0, the races from 1. A stored
    // choice outside the five leaves the screen as it is.
    const bool known = trackSelected >= 0 && trackSelected < kCircuitCount;
    if (auto race = known ? createRaceScene(trackSelected + 1) : nullptr) Director::get().replaceScene(race);
}

void MainMenu::homeCall() {
    playClick();
    Director::get().replaceScene(createGarageScene());
}

void MainMenu::onKeyReleased(Key) { homeCall(); }

void MainMenu::readTracksList() { readList(); }


// --- the state dump ---

void MainMenu::writeState(JsonWriter& j) const {
    j.field("currentTrack", currentTrack);
    j.key("scale").beginArray().value(scaleX()).value(scaleY()).endArray();
    j.field("title", title_->string());
    j.field("namePlate", namePlate_->textureName());
    j.key("inView").beginArray();
    for (const Model* m : trackModels) j.value(m->isVisible());
    j.endArray();
    writeCarouselState(j, "tracks", 2);
}
