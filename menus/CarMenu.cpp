#include "CarMenu.h"

#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "app/screens.h"
#include "app/settings.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/particles.h"
#include "race/car_table.h"
#include "services/ThirdPartyInterface.h"

#include <algorithm>
#include <cmath>


using namespace eng;

namespace {

// The cars of the carousel, by index (the value of carSelected).
struct GarageCar {
    const char* model;
    const char* namePlate;
    int price;            // coins; car 0 is always owned
    const char* boughtEvent;
};
constexpr GarageCar kCars[5] = {
    {"res/yellowcar.c3b", "res/firstcar.png", 0, nullptr},
    {"res/pinkcar.c3b", "res/secondcar.png", 50, "car 2 bought"},
    {"res/bluecar.c3b", "res/thirdcar.png", 100, "car 3 bought"},
    {"res/sportscar1.c3b", "res/forthcar.png", 250, "car 4 bought"},
    {"res/sportscar2.c3b", "res/fifthcar.png", 500, "car 5 bought"},
};
constexpr int kPrices[5] = {kCars[0].price, kCars[1].price, kCars[2].price, kCars[3].price, kCars[4].price};
constexpr const char* kCarTexture = "res/cartexture.jpg";
constexpr float kCarSpacing = kLayoutSize.width;  // one layout width between cars
// Global draw orders: the backdrop under everything, then the select button,
// then the models (0).
constexpr float kBackdropOrder = -1000;
constexpr float kSelectButtonOrder = -1;

// Positions that hide a panel off the screen, and show it.
constexpr Vec2 kCreditsHidden{2000, 2000};
constexpr Vec2 kCreditsShown{0, 0};

}  // namespace

std::vector<std::string> CarMenu::imagesAtStart() {
    std::vector<std::string> v = CarouselMenu::imagesAtStart();
    // The credits panel's images come with it, on the first press.
    v.insert(v.end(), {"res/bg.jpg", "res/particleStar.png", "res/logo.png", "res/leaderboard.png", "res/play.png", "res/star.png", "res/moregame.png",
                       "res/credits.png", "res/sounds.png", "res/musicOff.png", "res/muiscOff.png",
                       "res/player.png", "res/automobile.png", "res/home.png", "res/stage.png", kCarTexture,
                       kCars[0].namePlate, "res/statsCard.png", "res/statPip.png"});
    return v;
}

std::vector<std::string> CarMenu::modelsAtStart() {
    std::vector<std::string> v = {"res/stage.c3b"};
    for (const GarageCar& car : kCars) v.push_back(car.model);
    return v;
}

CarMenu::CarMenu() : CarouselMenu(kCarsListFile, vehicles, kPrices) {}

std::shared_ptr<Scene> CarMenu::createScene() {
    auto scene = Scene::create();
    if (auto layer = createLayer<CarMenu>()) scene->addChild(layer);
    return scene;
}

bool CarMenu::init() {
    if (!Layer::init()) return false;
    Audio& audio = Audio::get();
    // Music, and the volumes the sound switch left.
    audio.playBackgroundMusic("res/havrel.wav", true);
    float volume = musicValue ? 1.0f : 0.0f;
    audio.setEffectsVolume(volume);
    audio.setBackgroundMusicVolume(volume);
    // The layout fitted to the window.
    designSize = kLayoutSize;
    fitLayoutToWindow(*this, designSize);
    setKeyboardEnabled(true);
    // Stars falling over the title view.
    auto stars = ParticleEmitter::create("res/stars.plist");
    stars->setPosition(0, 640);
    addChild(stars);
    layerRaised = 0;
    titleViewAt_ = position();
    total = loadStoreKey("Distance");
    carSelected = loadStoreKey("CarChoose");
    // The logo with its orbiting figures, the title buttons, the sound switch.
    makeTitleButtons();
    makeGarageButtons();
    // The bank on its coin plate; the price, its coin and the
    // select button's glow came with the buttons.
    makeBank({1016, -100});
    // The backdrop behind both views, drawn before everything, models included.
    auto backdrop = Sprite::create("res/bg.jpg");
    backdrop->setPosition(568, 0);
    backdrop->setGlobalZOrder(kBackdropOrder);
    addChild(backdrop, -10);
    makeStageAndCars();
    auto name = Sprite::create(kCars[0].namePlate);
    name->setPosition(580, -120);
    carNameImage = name.get();
    addChild(name, 2);
    makeCarStats();
    // The carousel on the stored car, the locked ones darkened; the
    // refusal notice came with the buy button.
    placeOnStoredItem(carSelected);
    showCarStats(currentCar);
    return true;
}

void CarMenu::makeCarStats() {
    auto stats = Node::create();
    stats->setPosition(580, -212);
    rescale(stats.get());
    auto card = Sprite::create("res/statsCard.png");
    card->setScale(0.85f);
    stats->addChild(card);
    // The slots' centres on the card (its pixels, from its centre, y up).
    const Color3B lit[2] = {{255, 196, 40}, {80, 204, 255}};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 10; ++i) {
            auto pip = Sprite::create("res/statPip.png");
            pip->setPosition(0.85f * Vec2(-39 + 26 * float(i), row == 0 ? 18 : -18));
            pip->setScale(0.85f);
            pip->setColor(lit[row]);
            statPips_[row][i] = pip.get();
            stats->addChild(pip, 1);
        }
    addChild(stats, 2);
}

void CarMenu::showCarStats(int car) {
    const CarRating r = carRating(car);
    const float shares[2] = {r.speed, r.braking};
    for (int row = 0; row < 2; ++row) {
        // Ten slots a row; the best car lights them all, any car at least one.
        statsShown_[row] = std::clamp(int(std::lround(shares[row] * 10)), 1, 10);
        for (int i = 0; i < 10; ++i) statPips_[row][i]->setVisible(i < statsShown_[row]);
    }
}

// Built on the first press: its text is a 1.2 MB image that most visits never show.
void CarMenu::makeCreditsPanel() {
    auto panel = Layer::create();
    panel->setAnchorPoint({0, 0});
    panel->setPosition(kCreditsHidden);
    creditsPanel = panel.get();
    addChild(panel, 20);
    auto text = Sprite::create("res/creditsText.png");
    text->setPosition(568, 420);
    rescale(text.get());
    creditsPanel->addChild(text, 22);
    auto shade = Sprite::create("res/black.png");
    shade->setPosition(568, 320);
    shade->setScale(12);
    creditsPanel->addChild(shade, 21);
    auto back = Button::create("res/back.png", "res/back.png", [this] { backCall(); });
    back->setPosition(568, 70);
    rescale(back.get());
    creditsBack_ = back.get();
    auto menu = Menu::create({back});
    menu->setPosition(0, 0);
    menu->setModal(true);  // the keys' focus stays on the panel
    creditsPanel->addChild(menu, 22);
}

void CarMenu::makeTitleButtons() {
    auto logoImage = Sprite::create("res/logo.png");
    logoImage->setPosition(568, 390);
    rescale(logoImage.get());
    logo = logoImage.get();
    addChild(logoImage, 2);
    auto button = [this](const char* file, Vec2 pos, void (CarMenu::*handler)()) {
        auto made = Button::create(file, file, [this, handler] { (this->*handler)(); });
        made->setPosition(pos);
        rescale(made.get());
        return made;
    };
    auto leaderboard = button("res/leaderboard.png", {270, 70}, &CarMenu::leader);
    auto play = button("res/play.png", {550, 70}, &CarMenu::playGame);
    play->setFocusRole(Button::FocusRole::Preferred);  // where keys and pads start
    auto rate = button("res/star.png", {820, 70}, &CarMenu::rateCall);
    auto moreGames = button("res/moregame.png", {1000, 560}, &CarMenu::showMoreGames);
    auto credits = button("res/credits.png", {400, 70}, &CarMenu::creditsCall);
    creditsButton_ = credits.get();
    // The sound switch: state 1 is "sound off".
    auto soundOn = Button::create("res/sounds.png", "res/sounds.png", nullptr);
    rescale(soundOn.get());
    auto soundOff = Button::create("res/musicOff.png", "res/muiscOff.png", nullptr);
    rescale(soundOff.get());
    auto toggle = ToggleButton::create(soundOn, soundOff, [this] { musicCall(); });
    toggle->setPosition(0, 0);
    if (!musicValue) toggle->setSelectedIndex(1);
    soundToggle = toggle.get();
    auto soundMenu = Menu::create({toggle});
    soundMenu->setPosition(730, 70);
    addChild(soundMenu, 12);
    // The far-off anchors make the figures circle a point above themselves.
    auto figure = [this](const char* file, Vec2 pos, float scale, float secondsPerTurn) {
        auto s = Sprite::create(file);
        s->setPosition(pos);
        s->setAnchorPoint({0.6f, 2.9f});
        s->setScale(scale);
        s->runAction(repeatForever(rotateBy(secondsPerTurn, 360)));
        logo->addChild(s, 15);
    };
    figure("res/player.png", {190, 230}, 0.2f, 3);
    figure("res/automobile.png", {335, 237}, 0.22f, 5);
    auto menu = Menu::create({play, leaderboard, rate, moreGames, credits});
    titleButtons_ = {{{"play", play.get()},
                      {"leaderboard", leaderboard.get()},
                      {"rate", rate.get()},
                      {"moreGames", moreGames.get()},
                      {"credits", credits.get()},
                      {"sound", toggle.get()}}};
    addChild(menu, 12);
    menu->setPosition(30, 0);
}

void CarMenu::makeGarageButtons() {
    auto home = Button::create("res/home.png", "res/home.png", [this] { homeCall(); });
    home->setPosition(120, 540);
    rescale(home.get());
    Buttons row = makeButtons({60, "0", false});
    // The select button stands still in the corner, clear of the turning car
    // and the stage: in a draw order of its own over the backdrop, it is kept
    // with it in one picture. Its glow, which pulses every frame, stays in the
    // models' order, drawn over that picture where it shines.
    row.select->setGlobalZOrder(kSelectButtonOrder);
    auto menu = Menu::create({row.select, home, row.lock, row.left, row.right});
    addChild(menu, 10);
    menu->setPosition(0, -640);
}

void CarMenu::makeStageAndCars() {
    Vec2 origin = Director::get().visibleOrigin();
    auto stage = Model::create("res/stage.c3b", "res/stage.png");
    stage->setPosition3D({270, 0, 0});
    stage->setScale(170);
    stage->setRotation3D({0, 0, -90});
    auto stageRoot = Node::create();
    addChild(stageRoot);
    stageRoot->setPosition3D({0, -590, 0});
    stageRoot->setRotation3D({25, 0, 0});
    auto table = Node::create();
    table->setPosition3D({568 + origin.x, -100 + origin.y, -70});
    stageRoot->addChild(table, 5);
    table->addChild(stage, 100);
    table->runAction(repeatForever(callFuncN([this](Node* n) { rotateStage(n); })));
    turntable = table.get();

    for (int i = 0; i < 5; ++i) {
        RowLook look{25, 3, i < 2 ? 20 : 2, 60};
        carModels[i] = addRowModel(look, kCars[i].model, kCarTexture, {568 + kCarSpacing * float(i), -320, 170});
    }
}

// --- the title view ---

void CarMenu::slideLayer(int direction) {
    // Always to the view's own place, wherever a slide still under way left
    // the layer: the title view where the layer was built, the garage view one
    // window height up. The layer's only actions are its slides.
    float h = Director::get().winSize().height;
    Vec2 to = direction > 0 ? Vec2{titleViewAt_.x, titleViewAt_.y + h} : titleViewAt_;
    stopAllActions();
    runAction(easeSineInOut(moveTo(1, to)));
}

void CarMenu::playGame() {
    playClick();
    if (creditsShown == 1) return;
    garageOpened = 1;
    if (layerRaised == 0) {
        ThirdPartyInterface::flurryLogEvent("play button called");
        slideLayer(+1);
        layerRaised = 1;
    }
}

void CarMenu::homeCall() {
    playClick();
    if (creditsShown == 1 || layerRaised != 1) return;
    slideLayer(-1);
    layerRaised = 0;
}

void CarMenu::creditsCall() {
    playClick();
    if (!creditsPanel) makeCreditsPanel();
    creditsPanel->setPosition(kCreditsShown);
    creditsShown = 1;
    MenuFocus::focus(creditsBack_);
}

void CarMenu::backCall() {
    playClick();
    if (creditsPanel) creditsPanel->setPosition(kCreditsHidden);
    creditsShown = 0;
    MenuFocus::focus(creditsButton_);
}

void CarMenu::musicCall() {
    // The switch has already flipped its image; under the credits that is all.
    if (creditsShown == 1) return;
    Audio& audio = Audio::get();
    musicValue = !musicValue;
    float volume = musicValue ? 1.0f : 0.0f;
    audio.setEffectsVolume(volume);
    audio.setBackgroundMusicVolume(volume);
    setSettingValue(setting::kSoundOn, musicValue ? 1 : 0);  // for the next launch too
}

void CarMenu::rateCall() {
    if (creditsShown == 1) return;
    ThirdPartyInterface::rate();
    playClick();
}

void CarMenu::leader() {
    if (creditsShown == 1) return;
    ThirdPartyInterface::showGameCenterInterface();
    playClick();
}

void CarMenu::showMoreGames() {
    playClick();
    if (creditsShown == 0) ThirdPartyInterface::showMoreApps();
}

void CarMenu::onKeyReleased(Key key) {
    // The desktop's Escape closes the credits as their back arrow does; the
    // phone's Back keeps its own rules, which end the game under them.
    if (key == Key::Escape && creditsShown == 1) {
        backCall();
        return;
    }
    if (garageOpened == 0) {
        Director::get().end();
        return;
    }
    playClick();
    if (creditsShown == 0 && layerRaised == 1) {
        slideLayer(-1);
        layerRaised = 0;
    }
    garageOpened = 0;
}

// --- the carousel ---

void CarMenu::rotateStage(Node* node) {
    Vec3 r = node->rotation3D();
    node->setRotation3D({r.x, float(double(r.y) + double(kSpinStep)), r.z});
}

// The cars spin exactly as the turntable does.
void CarMenu::rotateTrack(Node* node) { rotateStage(node); }

void CarMenu::onCentred(int k) {
    carSelected = k;
    showCarStats(k);
    carNameImage->setTexture(kCars[k].namePlate);
    if (k > 0) showPrice(k);
}

void CarMenu::buy() {
    const int k = currentCar;
    // The flag in memory, as the last arrow press or the build read it.
    if (k < 1 || k > 4 || vehicles[k] != 0) return;
    // Too few coins, or a purchase that could not be saved: the same refusal.
    if (!buyCentredItem()) {
        refuse();
        return;
    }
    showBought("res/carUnlock.mp3", kCars[k].boughtEvent);
}

void CarMenu::select() {
    readCarsList();
    Audio::get().playEffect("res/start.mp3");
    saveStoreKey("CarChoose", carSelected);
    total = saveBank(0);  // the bank as stored: another copy may have changed it
    Director::get().replaceScene(createTrackSelectionScene());
}

void CarMenu::readCarsList() { readList(); }

// --- the state dump ---

void CarMenu::writeState(JsonWriter& j) const {
    j.field("currentCar", currentCar);
    j.field("garageOpened", garageOpened);
    j.field("creditsShown", creditsShown);
    j.field("layerRaised", layerRaised);
    auto pair = [&](const char* name, Vec2 v) { j.key(name).beginArray().value(v.x).value(v.y).endArray(); };
    pair("position", position());
    pair("scale", {scaleX(), scaleY()});
    pair("creditsPanel", creditsPanel ? creditsPanel->position() : kCreditsHidden);
    j.field("soundSwitch", soundToggle->selectedIndex());
    j.key("titleButtons").beginObject();
    for (const auto& [name, button] : titleButtons_) {
        Vec2 centre = MenuFocus::centre(*button);
        j.key(name).beginArray().value(centre.x).value(centre.y).endArray();
    }
    j.endObject();
    writeCarouselState(j, "cars", 1);
    j.field("stageSpin", turntable->rotation3D().y);
    j.field("carNameImage", carNameImage->textureName());
    j.key("carStats").beginObject();
    j.field("speed", statsShown_[0]);
    j.field("brakes", statsShown_[1]);
    j.endObject();
    const Audio& audio = Audio::get();
    j.field("musicVolume", audio.backgroundMusicVolume());
    j.field("effectsVolume", audio.effectsVolume());
}
