#include "CarMenu.h"

#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "app/screens.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/particles.h"
#include "services/ThirdPartyInterface.h"

#include <cstdio>

using namespace eng;

namespace {

// The cars of the carousel, by index (the value of carSelected).
struct GarageCar {
    const char* model;
    const char* namePlate;
    int price;            // coins; car 0 is always owned
    const char* boughtEvent;
};
const GarageCar kCars[5] = {
    {"res/yellowcar.c3b", "res/firstcar.png", 0, nullptr},
    {"res/pinkcar.c3b", "res/secondcar.png", 50, "car 2 bought"},
    {"res/bluecar.c3b", "res/thirdcar.png", 100, "car 3 bought"},
    {"res/sportscar1.c3b", "res/forthcar.png", 250, "car 4 bought"},
    {"res/sportscar2.c3b", "res/fifthcar.png", 500, "car 5 bought"},
};
constexpr const char* kCarTexture = "res/cartexture.jpg";
constexpr const char* kFont = "fonts/vantrifont.ttf";
constexpr float kCarSpacing = 1136;  // one layout width between cars
constexpr float kArrowMoveTime = 0.1f;
constexpr float kSpinStep = 0.4f;    // degrees a call; three calls a frame
// The global draw order of the buy button and what it carries.
constexpr float kOverStage = 1;

// Positions that hide a panel off the screen, and show it.
constexpr Vec2 kCreditsHidden{2000, 2000};
constexpr Vec2 kCreditsShown{0, 0};

}  // namespace

std::shared_ptr<Scene> CarMenu::createScene() {
    auto scene = Scene::create();
    if (auto layer = createLayer<CarMenu>()) scene->addChild(layer);
    return scene;
}

bool CarMenu::init() {
    if (!Layer::init()) return false;
    Audio& audio = Audio::get();
    // 1, 2. Music, and the volumes the sound switch left.
    audio.playBackgroundMusic("res/havrel.wav", true);
    float volume = musicValue ? 1.0f : 0.0f;
    audio.setEffectsVolume(volume);
    audio.setBackgroundMusicVolume(volume);
    // 3, 4. The layout fitted to the window.
    designSize = {1136, 640};
    fitLayoutToWindow(*this, designSize);
    setKeyboardEnabled(true);
    // 5.
    makeCreditsPanel();
    // 6. Stars falling over the title view.
    auto stars = ParticleEmitter::create("res/stars.plist");
    stars->setPosition(0, 640);
    addChild(stars);
    // 7.
    layerRaised = 0;
    total = loadStoreKey("Distance");
    carSelected = loadStoreKey("CarChoose");
    // 8-12. The logo with its orbiting figures, the title buttons, the sound switch.
    makeTitleButtons();
    // 13.
    makeGarageButtons();
    // 14. The bank.
    char bank[32];
    std::snprintf(bank, sizeof bank, "%i", total);
    auto coins = Label::createWithTTF(bank, kFont, 40);
    coins->setColor(Color3B::white());
    coins->setPosition(1016, -100);
    rescale(coins.get());
    coinLabel = coins.get();
    addChild(coins, 2);
    // 15. The price and its coin on the buy button, the select button's glow.
    auto price = Label::createWithTTF("0", kFont, 40);
    price->setColor(Color3B::white());
    price->setPosition(200, 80);
    price->setGlobalZOrder(kOverStage);
    priceLabel = price.get();
    lockButton->addChild(price, 10);
    auto buyCoin = Sprite::create("res/buyCoin.png");
    buyCoin->setScale(1.2f);
    buyCoin->setPosition(275, 80);
    buyCoin->setGlobalZOrder(kOverStage);
    lockButton->addChild(buyCoin, 10);
    auto glow = Sprite::create("res/selectButtonGlow.png");
    glow->setPosition(60, 79);
    glow->runAction(repeatForever(sequence({fadeOut(0.5f), fadeIn(0.5f)})));
    selectGlow = glow.get();
    selectButton->addChild(glow, 30);
    // 16. The coin plate behind the bank.
    auto plate = Sprite::create("res/coinBg.png");
    plate->setPosition(986, -100);
    plate->setFlippedX(true);
    plate->setScale(0.6f);
    addChild(plate);
    // 17. The backdrop behind both views, drawn before everything, models included.
    auto backdrop = Sprite::create("res/bg.jpg");
    backdrop->setPosition(568, 0);
    backdrop->setGlobalZOrder(-1000);
    addChild(backdrop, -10);
    // 18.
    makeStageAndCars();
    // 19.
    auto name = Sprite::create(kCars[0].namePlate);
    name->setPosition(580, -120);
    carNameImage = name.get();
    addChild(name, 2);
    // 20.
    placeOnStoredCar();
    return true;
}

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
    auto menu = Menu::create({back});
    menu->setPosition(0, 0);
    creditsPanel->addChild(menu, 22);
}

void CarMenu::makeTitleButtons() {
    // 8.
    auto logoImage = Sprite::create("res/logo.png");
    logoImage->setPosition(568, 390);
    rescale(logoImage.get());
    logo = logoImage.get();
    addChild(logoImage, 2);
    // 9.
    auto button = [this](const char* file, Vec2 pos, void (CarMenu::*handler)()) {
        auto b = Button::create(file, file, [this, handler] { (this->*handler)(); });
        b->setPosition(pos);
        rescale(b.get());
        return b;
    };
    auto leaderboard = button("res/leaderboard.png", {270, 70}, &CarMenu::leader);
    auto play = button("res/play.png", {550, 70}, &CarMenu::playGame);
    auto rate = button("res/star.png", {820, 70}, &CarMenu::rateCall);
    auto moreGames = button("res/moregame.png", {1000, 560}, &CarMenu::showMoreGames);
    auto credits = button("res/credits.png", {400, 70}, &CarMenu::creditsCall);
    // 10. The sound switch: state 1 is "sound off".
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
    // 11. The far-off anchors make the figures circle a point above themselves.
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
    // 12.
    auto menu = Menu::create({play, leaderboard, rate, moreGames, credits});
    addChild(menu, 12);
    menu->setPosition(30, 0);
}

void CarMenu::makeGarageButtons() {
    auto home = Button::create("res/home.png", "res/home.png", [this] { homeCall(); });
    home->setPosition(120, 540);
    rescale(home.get());

    auto choose = Button::create("res/selectButton.png", "res/selectButton.png", [this] { select(); });
    choose->setPosition(1036, 0);
    choose->setAnchorPoint({0.5f, 0});
    rescale(choose.get());
    selectButton = choose.get();

    auto lock = Button::create("res/carLock.png", "res/carLock.png", [this] { buy(); });
    lock->setPosition(568, 60);
    lock->setScale(0.7f);
    lock->setVisible(false);
    // Drawn after the models: the stage's rim comes out towards the viewer
    // where the button stands and would hide it.
    lock->setGlobalZOrder(kOverStage);
    lockButton = lock.get();

    auto left = Button::create("res/polygon.png", "res/polygon.png", [this] { leftCall(); });
    left->setPosition(200, 320);
    left->setRotation(180);
    leftButton = left.get();

    auto right = Button::create("res/polygon.png", "res/polygon.png", [this] { rightCall(); });
    right->setPosition(936, 320);
    rightButton = right.get();

    auto menu = Menu::create({choose, home, lock, left, right});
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
        auto carrier = Node::create();
        carrier->setPosition(0, 0);
        carrier->setRotation3D({25, 0, 0});
        addChild(carrier, 3);
        auto car = Model::create(kCars[i].model, kCarTexture);
        car->setScale(60);
        car->setPosition3D({568 + kCarSpacing * float(i), -320, 170});
        car->setRotation3D({0, 0, 0});
        car->setAnchorPoint({0, 0});
        car->runAction(repeatForever(callFuncN([this](Node* n) { rotateTrack(n); })));
        carModels[i] = car.get();
        carrier->addChild(car, i < 2 ? 20 : 2);
    }
}

void CarMenu::placeOnStoredCar() {
    // 20.1. The plate, the price and select/buy are left as built: the first
    // arrow press brings them up to date.
    int k = carSelected;
    if (k >= 1 && k <= 4) {
        currentCar = k;
        leftButton->setVisible(true);
        rightButton->setVisible(k < 4);
        for (Model* car : carModels) car->setPositionX(car->position3D().x - float(k) * kCarSpacing);
    } else {
        currentCar = 0;
        leftButton->setVisible(false);
        rightButton->setVisible(true);
    }
    // 20.2. Locked cars are black silhouettes; the first car never is.
    readCarsList();
    for (int i = 1; i < 5; ++i) carModels[i]->setColor(vehicles[i] != 0 ? Color3B::white() : Color3B::black());
    // 20.3.
    auto notice = Sprite::create("res/notenoughcoins.png");
    notice->setPosition(200, 180);
    notice->setOpacity(0);
    notice->setGlobalZOrder(kOverStage);
    notEnoughImage = notice.get();
    lockButton->addChild(notice, 3);
}

// --- the title view ---

void CarMenu::playClick() { Audio::get().playEffect("res/little.wav"); }

void CarMenu::slideLayer(int direction) {
    Vec2 p = position();
    float h = Director::get().winSize().height;
    runAction(easeSineInOut(moveTo(1, {p.x, p.y + float(direction) * h})));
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
    creditsPanel->setPosition(kCreditsShown);
    creditsShown = 1;
}

void CarMenu::backCall() {
    playClick();
    creditsPanel->setPosition(kCreditsHidden);
    creditsShown = 0;
}

void CarMenu::musicCall() {
    // The switch has already flipped its image; under the credits that is all.
    if (creditsShown == 1) return;
    Audio& audio = Audio::get();
    musicValue = !musicValue;
    float volume = musicValue ? 1.0f : 0.0f;
    audio.setEffectsVolume(volume);
    audio.setBackgroundMusicVolume(volume);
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

void CarMenu::onKeyReleased(Key) {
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

void CarMenu::leftCall() {
    if (currentCar > 0) {
        for (Model* car : carModels) car->runAction(moveBy(kArrowMoveTime, {kCarSpacing, 0}));
        --currentCar;
    }
    showCentredCar();
}

void CarMenu::rightCall() {
    if (currentCar <= 3) {
        for (Model* car : carModels) car->runAction(moveBy(kArrowMoveTime, {-kCarSpacing, 0}));
        ++currentCar;
    }
    showCentredCar();
}

void CarMenu::showCentredCar() {
    const int k = currentCar;
    if (k == 0) {
        leftButton->setVisible(false);
        rightButton->setVisible(true);
        carNameImage->setTexture(kCars[0].namePlate);
        carSelected = 0;
        readCarsList();
        selectButton->setVisible(true);
        lockButton->setVisible(false);
        return;
    }
    leftButton->setVisible(true);
    rightButton->setVisible(k < 4);
    std::snprintf(priceText, sizeof priceText, "%i", kCars[k].price);
    priceLabel->setString(priceText);
    carSelected = k;
    carNameImage->setTexture(kCars[k].namePlate);
    readCarsList();
    if (vehicles[k] == 1) {
        carModels[k]->setColor(Color3B::white());
        selectButton->setVisible(true);
        lockButton->setVisible(false);
    } else if (vehicles[k] == 0) {
        carModels[k]->setColor(Color3B::black());
        selectButton->setVisible(false);
        lockButton->setVisible(true);
    }
}

void CarMenu::buy() {
    const int k = currentCar;
    // The flag in memory, as the last arrow press or the build read it.
    if (k < 1 || k > 4 || vehicles[k] != 0) return;
    Audio& audio = Audio::get();
    // Too few coins, or a flag that could not be saved: the same refusal.
    // A bought car's price is saved with it, so leaving it unchosen (Back, or
    // the app closed) never gives the coins back.
    if (!buyUnlock(kCarsListFile, vehicles, k, kCars[k].price, total)) {
        notEnoughImage->runAction(sequence({fadeTo(0.1f, 255), delay(2), fadeTo(1, 0)}));
        audio.playEffect("res/lockSound.wav");
        return;
    }
    audio.playEffect("res/carUnlock.mp3");
    ThirdPartyInterface::flurryLogEvent(kCars[k].boughtEvent);
    selectButton->setVisible(true);
    lockButton->setVisible(false);
    carModels[k]->setColor(Color3B::white());
    std::snprintf(ca, sizeof ca, "%i", total);
    coinLabel->setString(ca);
}

void CarMenu::select() {
    readCarsList();
    Audio::get().playEffect("res/start.mp3");
    saveStoreKey("CarChoose", carSelected);
    saveStoreKey("Distance", total);
    // The track selection comes next once it exists; until then the base race.
    Director::get().replaceScene(createRaceScene(0));
}

void CarMenu::readCarsList() { readUnlockList(kCarsListFile, vehicles); }

void CarMenu::rescale(Node* node) { rescaleToWindow(node); }

// --- the state dump ---

void CarMenu::writeState(JsonWriter& j) const {
    j.field("currentCar", currentCar);
    j.field("garageOpened", garageOpened);
    j.field("creditsShown", creditsShown);
    j.field("layerRaised", layerRaised);
    j.field("priceText", priceText);
    auto pair = [&](const char* name, Vec2 v) { j.key(name).beginArray().value(v.x).value(v.y).endArray(); };
    pair("position", position());
    pair("scale", {scaleX(), scaleY()});
    pair("creditsPanel", creditsPanel->position());
    j.key("visible").beginObject();
    j.field("leftButton", leftButton->isVisible());
    j.field("rightButton", rightButton->isVisible());
    j.field("selectButton", selectButton->isVisible());
    j.field("lockButton", lockButton->isVisible());
    j.endObject();
    j.field("soundSwitch", soundToggle->selectedIndex());
    j.key("cars").beginArray();
    for (const Model* car : carModels) {
        Vec3 p = car->position3D();
        Color3B c = car->color();
        j.beginObject();
        j.field("x", p.x);
        j.field("spin", car->rotation3D().y);
        j.key("colour").beginArray().value(int(c.r)).value(int(c.g)).value(int(c.b)).endArray();
        j.endObject();
    }
    j.endArray();
    j.field("stageSpin", turntable->rotation3D().y);
    j.field("coinLabel", coinLabel->string());
    j.field("priceLabel", priceLabel->string());
    j.field("carNameImage", carNameImage->textureName());
    j.field("notEnoughOpacity", int(notEnoughImage->opacity()));
    j.field("glowOpacity", int(selectGlow->opacity()));
    const Audio& audio = Audio::get();
    j.field("musicVolume", audio.backgroundMusicVolume());
    j.field("effectsVolume", audio.effectsVolume());
}
