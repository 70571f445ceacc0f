#include "Level1.h"

#include "app/game_state.h"
#include "app/save_data.h"
#include "car_table.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "services/ThirdPartyInterface.h"

#include <cmath>

using namespace eng;

namespace {

// The base circuit's constants.
constexpr Vec2 kLayerPosition{100, 0};
constexpr Vec2 kCircuitPosition{568, 320};
constexpr Vec3 kCameraOffset{100, -120, 400};
constexpr Vec2 kPlayerRing{310, 320};
constexpr Vec2 kOpponentRing{560, 310};
constexpr float kRadius = 190;

const RaceHudLayout kHud{};
const ResultPanelLayout kResultPanel{};

const RaceLayer::OpponentDesc kOpponents[4] = {
    {"res/bluecar.c3b", 18, {-700, -8778}, true},
    {"res/truck2.c3b", 16, {-20020, -921}, true},
    {"res/yellowcar.c3b", 22, {-20020, -9210}, true},
    {"res/sportscar1.c3b", 18, {-20020, -9210}, false},
};

struct TreeDesc {
    Vec3 rotation;
    float scale;
    Vec2 position;
};
const TreeDesc kTrees[5] = {
    {{90, 0, 0}, 20, {568, 320}}, {{70, 0, 0}, 15, {818, 380}}, {{90, 0, 0}, 12, {448, 570}},
    {{90, 0, 0}, 18, {568, 120}}, {{90, 0, 0}, 18, {-22, 470}},
};

}  // namespace

std::shared_ptr<Scene> Level1::createScene() {
    auto scene = Scene::createWithPhysics();
    auto layer = createLayer<Level1>();
    if (layer) {
        scene->addChild(layer);
        layer->setPhysicsWorld(scene->physicsWorld());
    }
    return scene;
}

bool Level1::init() {
    // 1.
    if (!Layer::init()) return false;
    // 2. Layout.
    fitLayout(kLayerPosition);
    gameOverValue = false;
    // 3. The result panel, out of sight; Back-key handling.
    resultLayer = makePanelLayer();
    setKeyboardEnabled(true);
    // 4. Audio.
    Audio& audio = Audio::get();
    if (!musicValue) {
        audio.setBackgroundMusicVolume(0);
        audio.setEffectsVolume(0);
    } else {
        audio.setBackgroundMusicVolume(0.3f);
    }
    // 5.
    highScore = loadStoreKey("HIGHSCORE");
    ThirdPartyInterface::flurryLogEvent("Level 1");
    // 6. The pause panel; both panels filled.
    pauseLayer = makePanelLayer();
    fillPausePanel();
    fillResultPanel(kResultPanel);
    // 7. The coin and its spin.
    coin = addModel("res/coin.c3b", "res/cointexture.png", 7);
    coin->setPosition3D({248, 515, 0});
    coin->setScale(200);
    coin->setRotation3D({90, -60, 0});
    coin->runAction(repeatForever(callFuncN([this](Node* n) { rotateCoin(n); })));
    // 8.
    scoreBoard = addSprite("res/scoreBoard.png", 1);
    scoreBoard->setPosition(kHud.scoreBoard);
    scoreBoard->setScale(0.9f, 0.7f);
    // 9. The player's car and its tuning.
    const CarTuning& car = carTuning(carSelected);
    playerCar = addModel(car.model, "res/cartexture.jpg", 5);
    playerCar->setScale(20);
    playerCar->setAnchorPoint({0, 0});
    playerCar->setPosition(kCircuitPosition);
    playerCar->setLocalZOrder(100);
    playerCar->setPositionZ(30);
    speedLimit = car.speedLimit;
    brakeLimit = car.brakeLimit;
    speedFactor = car.speedFactor;
    brakeFactor = car.brakeFactor;
    trailOffset = car.trailOffset;
    // 10. Exhaust smoke, hidden until the throttle.
    auto smokeNode = ParticleEmitter::create("res/carSmoke.plist");
    smokeNode->setPosition3D({468, 320, -10});
    smokeNode->setAdditive(true);
    smoke = smokeNode.get();
    addChild(smokeNode);
    smoke->resetSystem();
    smoke->setColor(Color3B::white());
    smoke->setRotation3D({0, 0, 0});
    smoke->setLocalZOrder(1);
    smoke->setVisible(false);
    // 11. The circuit.
    road = addModel("res/road.c3b", "res/texture.png", 4);
    road->setScale(4, 4);
    road->setPosition(kCircuitPosition);
    road->setPositionZ(-30);
    // 12. The camera.
    makeCamera(road->position3D() + kCameraOffset);
    // 13.
    total = loadStoreKey("Distance");
    // 14. Pedal hints.
    pedalImages[0] = addSprite("res/brake.png", 4);
    pedalImages[0]->setPosition(0, 100);
    pedalImages[0]->setScale(1.3f);
    pedalImages[1] = addSprite("res/brake.png", 4);
    pedalImages[1]->setPosition(870, 120);
    pedalImages[1]->setScale(2);
    pedalImages[1]->setRotation(3);
    // 15.
    makeCoinIcon(kHud);
    // 16.
    speed = 1.3f;
    setTouchEnabled(true);
    // 17.
    makeHud(kHud);
    slow = 0;
    fast = 0;
    // 18. The finish line.
    finishLine = addModel("res/finishline.c3b", "res/finish.jpg", 5);
    finishLine->setScale(8);
    finishLine->setRotation3D({90, 0, 90});
    finishLine->setPosition(248, 520);
    // 19. Opponents, parked out of sight.
    makeOpponent(0, kOpponents[0]);
    score = 0;
    for (int k = 1; k < 4; ++k) makeOpponent(k, kOpponents[k]);
    // 20. Body carriers and their boxes.
    const BodyDesc bouncy{{0.1f, 1, 0}, 1, true};
    attachBody(0, "res/bluecar.c3b", *playerCar, bouncy, true);
    attachBody(1, "res/bluecar.c3b", *opponents[0], {{0.1f, 1, 0}, 2, false}, false);
    Size bb2 = attachBody(2, "res/bluecar.c3b", *opponents[1], {{0.1f, 1, 0}, 3, false}, false);
    logLine("enemy car 2 bb width %f  height %f", bb2.width, bb2.height);
    attachBody(3, "res/bluecar.c3b", *opponents[2], {{0.1f, 0.5f, 0.5f}, 4, false}, false);
    attachBody(4, "res/bluecar.c3b", *opponents[3], {{0.1f, 0.5f, 0.5f}, 5, false}, false);
    // 21.
    listenForContacts();
    var1 = var2 = var3 = var4 = 0;
    scheduleUpdate();
    // 22. Scenery.
    ground = addModel("res/ground.c3b", "res/groundtexture.png", 1);
    ground->setPositionZ(-30);
    ground->setScale(1.4f, 1.6f);
    ground->setPosition(393, 320);
    for (int i = 0; i < 5; ++i) {
        trees[i] = addModel("res/newtree.c3b", "res/tree.png", 1);
        trees[i]->setRotation3D(kTrees[i].rotation);
        trees[i]->setScale(kTrees[i].scale);
        trees[i]->setPosition(kTrees[i].position);
    }
    // 23. The first step puts the car on its ring.
    playerCar->setPosition(468, 320);
    return true;
}

void Level1::update(float) {
    copyCarriers();
    stepCoin(coin, coinVelocity, coinSound);
    if (a >= 360) {
        coinSound = 0;
        a = 0;  // the overshoot is dropped
        countLap();
    }
    // Every frame, running or parked; never wrapped.
    b += 1.2;
    c += 0.7;
    d += 1;
    e += 1.3;
    stepSpeed(a, speedFactor, brakeFactor / 2);
    activateOpponents();
    const int* flags[4] = {&var1, &var2, &var3, &var4};
    const float angles[4] = {b, c, d, e};
    for (int k = 0; k < 4; ++k)
        if (*flags[k] == 1) placeOnRing(opponents[k], angles[k], kOpponentRing, kRadius, kRadius);
    float rz = playerCar->rotation3D().z;
    double rad = double(a) * M_PI / 180.0;
    playerCar->setPosition(float(kPlayerRing.x + kRadius * std::sin(rad)), float(kPlayerRing.y + kRadius * std::cos(rad)));
    moveTrails(rz);
    playerCar->setRotation3D({90, 0, a - 90});
}
