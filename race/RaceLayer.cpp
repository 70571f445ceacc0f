// The race core's set-up, per-frame step, pedals and crash. The HUD, the
// panels and their buttons are in race_panels.cpp.
#include "RaceLayer.h"

#include "FirstRaceHint.h"
#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "car_table.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "services/ThirdPartyInterface.h"

#include <cassert>
#include <cmath>

using namespace eng;

namespace {
const char* kCarTexture = "res/cartexture.jpg";
const char* kPlayerMarker = "res/playerMarker.png";
constexpr float kMarkerLength = 4.4f;  // car model units: every car is 2 to 2.55 long, 1 to 1.2 wide
const char* kSmoke = "res/carSmoke.plist";
// Slot k - 1 holds the switch of opponent k (1 to 4). activateOpponents sets the same ints by name
// and opponentActive reads them through this table, so its order must match var1 to var4.
int* const kFlags[4] = {&var1, &var2, &var3, &var4};
}  // namespace

RaceLayer::RaceLayer(const Circuit& desc) : circuit_(desc) {
    using S = StateSource;
    // Only the parts marked Shared are pointed at the globals here. The other pointers stay null
    // until the derived class's constructor binds them, which runs after this one; init asserts
    // that it did.
    if (desc.player.angle == S::Shared) playerAngle_ = &a;
    float* shared[4] = {&b, &c, &d, &e};
    // The player has a, so opponents 1 to 4 take b, c, d and e in that order.
    for (int k = 0; k < 4; ++k)
        if (desc.opponents[size_t(k)].angle == S::Shared) opponentAngles_[k] = shared[k];
    if (desc.pedals.flags == S::Shared) {
        brakeFlag_ = &slow;
        throttleFlag_ = &fast;
    }
}

float RaceLayer::fieldOfView(Size win) {
    float k = std::max(win.width / kLayoutSize.width, win.height / kLayoutSize.height);
    // The factor is 31.5 at 2048 points and 63 at 1024. For two windows of the same shape k
    // doubles with the width, so both get the same angle: k = 2 gives 2 * 31.5 = 63, and k = 1
    // gives 63.
    if (win.width == 2048) return k * 60 * 1.05f / 2;
    if (win.width == 1024) return k * 60 * 1.05f;
    return 60;
}

void RaceLayer::rescale(Node* node) { rescaleToWindow(node); }

// --- set-up ---

bool RaceLayer::init() {
    const Circuit& cd = circuit_;
    // A circuit keeping its own state binds it before set-up.
    assert(playerAngle_ && brakeFlag_ && throttleFlag_ && "the circuit's class must bind its own race state");
    // An opponent with a negative ring may stay unbound, because advanceOpponentAngles and
    // moveOpponents skip it before they touch its angle.
    for (int k = 0; k < 4; ++k) assert((cd.opponents[size_t(k)].ring < 0 || opponentAngles_[k]) && "unbound angle");

    if (!Layer::init()) return false;
    fitLayout(cd.layerPosition);
    gameOverValue = false;
    resultLayer = makePanelLayer();
    setKeyboardEnabled(true);
    setUpAudio();
    highScore = loadStoreKey("HIGHSCORE");
    ThirdPartyInterface::flurryLogEvent(cd.analyticsEvent);
    // The panels' contents are built when first shown: most races never pause,
    // and none needs its result panel before it ends (their images are made
    // ready meanwhile: see onEnter).
    pauseLayer = makePanelLayer();
    makeCoin();
    afterCoin();
    scoreBoard = addSprite("res/scoreBoard.png", 1);
    scoreBoard->setPosition(cd.hud.scoreBoard);
    scoreBoard->setScale(0.9f, 0.7f);
    scoreBoard->setSkewX(cd.hud.scoreBoardSkewX);
    makePlayerCar();
    // Without smoke the pointer stays null, so each later use of it tests it first or goes through
    // drawOverHud, which accepts null.
    if (cd.pedals.smoke) makeSmoke();
    road = addPlaced(cd.road);
    // Must follow the road: makeCamera places the camera relative to the road's position.
    makeCamera();
    total = loadStoreKey("Distance");
    // With both equal at the start, total minus bankedTotal_ is what this race has won. From a
    // stored 40, three counted laps make total 43, a difference of 3.
    bankedTotal_ = total;
    if (cd.weather) {
        auto fall = ParticleEmitter::create(cd.weather);
        fall->setPosition(cd.weatherAt);
        fall->setAdditive(true);
        ParticleEmitter* raw = fall.get();
        drawOverHud(raw);  // falls over the cars, as it always has
        addChild(fall);
        raw->resetSystem();
        raw->setColor(Color3B::white());
    }
    makePedalHints();
    makeCoinIcon();
    speed = 1.3f;
    setTouchEnabled(true);
    makeHud();
    // The flags may be globals that outlive a race, so a pedal still down when the last one ended
    // must not drive this one.
    brakeHeld() = 0;
    throttleHeld() = 0;
    makeFinishLines();
    // The props are made here or at the end of makeScenery. The two tests are opposites, so they
    // are made exactly once, before the opponents or after the ground and the shadow.
    if (cd.propsAfterFinishLines) makeProps();
    makeOpponents();
    afterOpponents();
    makeBodies();
    // The contact listener goes on with the scene's world (onEnter).
    for (int* flag : kFlags) *flag = 0;
    scheduleUpdate();
    makeScenery();
    // Comes after the makers above because it works on the node pointers as they stand: a node
    // made later would keep its own order.
    setDrawOrders();
    // The first step puts the car on its ring.
    if (cd.player.movedAtEnd) playerCar->setPosition(cd.player.end);
    return true;
}

// The race is drawn in three orders: the circuit with its scenery, then the
// HUD over it (tall scenery, the green circuit's trees, stands over its lap
// counter and its left pedal), then what moves on the circuit over both, so
// that no HUD node ever hides a car, a coin, a trail or the sparks. The
// panels come after all three.
namespace {
constexpr float kHudOrder = 1;
constexpr float kMovingOrder = 2;
}  // namespace

void RaceLayer::setDrawOrders() {
    Node* hud[] = {scoreBoard, lapCounter, ghostDigits, coinIcon, coinCountLabel, pedalImages[0], pedalImages[1]};
    for (Node* n : hud) n->setGlobalZOrder(kHudOrder);
    drawOverHud(playerCar);
    for (Node* car : opponents) drawOverHud(car);
    drawOverHud(coin);
    drawOverHud(smoke);
}

// Null is allowed, which setDrawOrders relies on for a circuit without smoke.
void RaceLayer::drawOverHud(Node* node) {
    if (node) node->setGlobalZOrder(kMovingOrder);
}

void RaceLayer::fitLayout(Vec2 layerPosition) {
    layoutSize = kLayoutSize;
    fitLayoutToWindow(*this, layoutSize);
    // Set last, so the circuit's own position stands whatever the fit to the window did.
    setPosition(layerPosition);
}

void RaceLayer::setUpAudio() {
    Audio& audio = Audio::get();
    if (!musicValue) {
        audio.setBackgroundMusicVolume(0);
        audio.setEffectsVolume(0);
    } else {
        audio.setBackgroundMusicVolume(0.3f);
    }
}

Model* RaceLayer::addModel(const std::string& model, const std::string& texture, int z) {
    auto m = Model::create(model, texture);
    // The layer's child list keeps the node alive once the local pointer is gone, so the returned
    // raw pointer holds good only while the node remains a child.
    Model* raw = m.get();
    addChild(m, z);
    return raw;
}

Sprite* RaceLayer::addSprite(const std::string& file, int z) {
    auto s = Sprite::create(file);
    Sprite* raw = s.get();
    addChild(s, z);
    return raw;
}

Model* RaceLayer::addPlaced(const Placement& p) {
    Model* m = addModel(p.model, p.texture, p.z);
    m->setScale(p.scale.x, p.scale.y);
    m->setScaleZ(p.scale.z);
    m->setPosition(p.position);
    m->setPositionZ(p.height);
    if (p.globalZ != 0) m->setGlobalZOrder(p.globalZ);
    return m;
}

void RaceLayer::makeCoin() {
    coin = addModel("res/coin.c3b", "res/cointexture.png", 7);
    coin->setPosition3D(circuit_.coins.front());
    coin->setScale(200);
    coin->setRotation3D({90, -60, 0});
    coin->runAction(repeatForever(callFuncN([this](Node* n) { rotateCoin(n); })));
}

void RaceLayer::rotateCoin(Node* node) {
    Vec3 r = node->rotation3D();
    r.x += 2;
    // A coin rests at height 30, so above 31 it is in the air. With the three runs a frame that is
    // 6 degrees a frame at rest and 18 while it bounces.
    if (node->position3D().z > 31) r.x += 4;
    node->setRotation3D(r);
}

void RaceLayer::makePlayerCar() {
    const PlayerCar& p = circuit_.player;
    const CarTuning& car = carTuning(carSelected);
    playerCar = addModel(car.model, kCarTexture, 5);
    playerCar->setScale(p.scale);
    if (p.anchorAtOrigin) playerCar->setAnchorPoint({0, 0});
    playerCar->setPosition(p.start);
    if (p.zOrder != 5) playerCar->setLocalZOrder(p.zOrder);
    playerCar->setPositionZ(p.height);
    markPlayerCar();
    speedLimit = car.speedLimit;
    brakeLimit = car.brakeLimit;
    speedFactor = car.speedFactor;
    brakeFactor = car.brakeFactor;
    // Without trails, trailOffset keeps its default of 20. It still matters then, because
    // moveTrails uses it for the smoke too.
    if (circuit_.pedals.trails) {
        const auto& offsets = circuit_.pedals.trailOffsets;
        // Cars 0 to 4 have an entry each; another index, such as -1 or 7, falls back to the sixth
        // entry instead of reading outside the table.
        trailOffset = carSelected >= 0 && carSelected <= 4 ? offsets[size_t(carSelected)] : offsets[5];
    }
}

// Opponents may be the very model the player drives (the blue car runs on
// most circuits): a ring round the player's wheels, which turns and moves
// with the car, tells it apart at a glance. In the car's own space, where its
// wheels touch y = 0 and its front is +z.
void RaceLayer::markPlayerCar() {
    auto marker = Sprite::create(kPlayerMarker);
    marker->setRotation3D({90, 0, 0});  // flat on the car's ground, its top ahead
    marker->setPosition3D({0, 0.02f, 0});
    // Scales the image so that its height spans 4.4 car units: an image 440 high gets 0.01. The
    // test avoids dividing by zero when the image has no size. As a child of the car, the marker
    // takes on the car's own scale as well.
    if (float h = marker->contentSize().height; h > 0) marker->setScale(kMarkerLength / h);
    playerMarker = marker.get();
    playerCar->addChild(marker, 1);
}

// The list repeats the choices that the set-up makes from the description, so an image added to a
// maker above or below should be added here too, or it is not decoded ahead.
std::vector<std::string> RaceLayer::imagesAtStart(const Circuit& circuit) {
    std::vector<std::string> v = {"res/cointexture.png", "res/scoreBoard.png", kCarTexture, "res/brake.png",
                                  "res/coinBg.png", kPlayerMarker};
    if (!circuit.finishLines.empty()) v.push_back("res/finish.jpg");
    for (const Placement* p : {&circuit.road, &circuit.ground})
        if (p->texture) v.push_back(p->texture);
    if (circuit.shadow.image) v.push_back(circuit.shadow.image);
    for (const std::string& hint : FirstRaceHint::imagesAtStart()) v.push_back(hint);
    for (const Prop& p : circuit.props) v.push_back(p.texture);
    // An emitter's image is named inside its description, so that has to be looked up first. A
    // null emitter name or a description that is not found simply adds nothing.
    for (const char* emitter : {circuit.pedals.smoke ? kSmoke : nullptr, circuit.weather})
        if (const ParticleDesc* desc = emitter ? Director::get().assets().particleDesc(emitter) : nullptr)
            v.push_back(desc->textureFileName);
    return v;
}

void RaceLayer::makeSmoke() {
    auto node = ParticleEmitter::create(kSmoke);
    // Only a starting place: the first step's moveTrails puts the smoke behind the car. It stays
    // hidden until the throttle is pressed.
    node->setPosition3D({468, 320, -10});
    node->setAdditive(true);
    smoke = node.get();
    addChild(node);
    smoke->resetSystem();
    smoke->setColor(Color3B::white());
    smoke->setRotation3D({0, 0, 0});
    smoke->setLocalZOrder(1);
    smoke->setVisible(false);
}

void RaceLayer::makeCamera() {
    Size win = Director::get().winSize();
    auto cam = Camera::createPerspective(fieldOfView(win), win.width / win.height, 1, 1000);
    cam->setPosition3D(road->position3D() + circuit_.cameraOffset);
    cam->setRotation3D({10, 0, 0});
    cam->setFraming(circuit_.framing);
    camera = cam.get();
    addChild(cam);
}

void RaceLayer::makePedalHints() {
    for (int i = 0; i < 2; ++i) {
        const PedalHint& h = circuit_.pedals.hints[i];
        pedalImages[i] = addSprite("res/brake.png", 4);
        pedalImages[i]->setPosition(h.position);
        pedalImages[i]->setScale(h.scale);
        if (h.rotation != 0) pedalImages[i]->setRotation(h.rotation);
    }
}

void RaceLayer::makeFinishLines() {
    // There are two slots for finish lines, so further entries in the description are ignored.
    for (size_t i = 0; i < circuit_.finishLines.size() && i < 2; ++i) {
        Model* line = addModel("res/finishline.c3b", "res/finish.jpg", 5);
        line->setScale(8);
        line->setRotation3D({90, 0, 90});
        line->setPosition(circuit_.finishLines[i]);
        finishLines[i] = line;
    }
}

void RaceLayer::makeProps() {
    for (const Prop& p : circuit_.props) {
        Model* m = addModel(p.model, p.texture, p.z);
        m->setRotation3D(p.rotation);
        m->setScale(p.scale);
        m->setPosition(p.position);
        props.push_back(m);
    }
}

void RaceLayer::makeOpponents() {
    for (int k = 0; k < 4; ++k) {
        const OpponentCar& o = circuit_.opponents[size_t(k)];
        Model* m = addModel(o.model, kCarTexture, 5);
        m->setScale(o.scale);
        if (o.anchorAtOrigin) m->setAnchorPoint({0, 0});
        m->setPosition(o.parking);
        if (o.height != 0) m->setPositionZ(o.height);
        if (o.rotation != Vec3(0)) m->setRotation3D(o.rotation);
        if (circuit_.opponentsHiddenUntilActive) m->setVisible(false);
        opponents[k] = m;
        // activateOpponents must find 0 here in the first step. A score of 12 left from an earlier
        // race would switch opponents 1 and 2 on at once, since 12 is above 0 and a multiple of 6.
        if (k == 0) score = 0;
    }
}

void RaceLayer::makeBodies() {
    const Circuit& cd = circuit_;
    if (cd.setUpLog == SetUpLog::CarSelected) logLine("%i", carSelected);
    // Without physics the carriers stay null, and copyCarriers skips them.
    if (!cd.physics) return;
    attachBody(0, *playerCar, cd.player.body, cd.player.carrierAnchorAtOrigin);
    for (int k = 1; k <= 4; ++k) {
        const OpponentCar& o = cd.opponents[size_t(k - 1)];
        Size box = attachBody(k, *opponents[k - 1], o.body, false);
        if (k == 2 && cd.setUpLog == SetUpLog::OpponentTwoBox)
            logLine("enemy car 2 bb width %f  height %f", box.width, box.height);
    }
}

// The body hangs on a hidden carrier model and not on the car; copyCarriers then brings the
// carrier to the car at the start of each step. The box is measured once, from the car as it
// stands during set-up, so the cars must be scaled and turned before this runs.
Size RaceLayer::attachBody(int index, const Model& standsFor, const Body& body, bool anchorAtOrigin) {
    Model* carrier = addModel(circuit_.carrierModel, kCarTexture, 3);
    carrier->setVisible(false);
    if (anchorAtOrigin) carrier->setAnchorPoint({0, 0});
    carriers[index] = carrier;
    Rect bb = standsFor.boundingBox();
    BoxBodyDesc desc;
    // The padding is added to the whole side, not to each end: a box of 60 by 30 with a padding of
    // (-10, 4) becomes 50 by 34.
    desc.size = {bb.width + body.padding.x, bb.height + body.padding.y};
    desc.offset = {bb.width / 2, 0};
    desc.material = {body.material.density, body.material.restitution, body.material.friction};
    // The mask doubles as the body's identity: 1 is the player, 2 to 5 are opponents 1 to 4.
    // onContactBegin tells the cars apart by these numbers, so both places must change together.
    desc.collision = uint32_t(index + 1);
    desc.contactTest = 1;
    desc.dynamic = index == 0;
    desc.gravity = false;
    auto pb = PhysicsBody::createBox(desc);
    if (index > 0) opponentBodies[index - 1] = pb.get();
    carrier->setPhysicsBody(pb);
    return {bb.width, bb.height};
}

void RaceLayer::makeScenery() {
    const Circuit& cd = circuit_;
    ground = addPlaced(cd.ground);
    if (const Decal& s = cd.shadow; s.image) {
        Sprite* shadow = addSprite(s.image, s.z);
        shadow->setScaleX(s.scaleX);
        shadow->setPosition(s.position);
        shadow->setPositionZ(s.height);
        shadow->setGlobalZOrder(s.globalZ);
    }
    if (!cd.propsAfterFinishLines) makeProps();
}

// --- the per-frame step ---

void RaceLayer::update(float) {
    // The order matters. Carriers and coins work with the places the cars took in the previous
    // step. The lap is counted before activateOpponents, so a lap that brings in an opponent does
    // so in the same step, and angles and speed advance before the cars are placed by them.
    copyCarriers();
    stepCoins();
    lapIfDue();
    advanceOpponentAngles();
    stepSpeed();
    activateOpponents();
    moveOpponents();
    movePlayer();
}

void RaceLayer::copyCarriers() {
    Node* cars[5] = {playerCar, opponents[0], opponents[1], opponents[2], opponents[3]};
    for (int i = 0; i < 5; ++i) {
        if (!carriers[i]) continue;
        carriers[i]->setPosition3D(cars[i]->position3D());
        carriers[i]->setRotation3D(cars[i]->rotation3D());
    }
}

bool RaceLayer::stepCoin(Model* coinModel, float& velocity, int& chimed) {
    Vec3 p = coinModel->position3D();
    p.z += velocity;
    // At rest the velocity goes on falling and only the height is held at 30. That does no harm to
    // the next bounce, because a pick-up sets the velocity to 3 instead of adding to it.
    velocity = float(double(velocity) - 0.2);  // taken in double precision, kept as a float
    if (p.z < 30) p.z = 30;
    coinModel->setPosition3D(p);
    Vec2 gap = playerCar->position() - Vec2(p.x, p.y);
    if (std::sqrt(gap.x * gap.x + gap.y * gap.y) >= 50) return false;
    // Set again in each frame the car is within 50, so the coin climbs 3 a frame while the car is
    // near. Once it has gone, the steps 3, 2.8 and so on down to 0.2 add about 24 more before the
    // coin falls.
    velocity = 3;
    if (chimed != 0) return false;
    Audio::get().playEffect("res/Collect.wav");
    chimed = 1;
    return true;
}

// The result is not needed here: the point for a lap comes from lapIfDue, not from reaching this
// coin.
void RaceLayer::stepCoins() { stepCoin(coin, coinVelocity, coinSound); }

void RaceLayer::rearmCoins() { coinSound = 0; }

void RaceLayer::lapIfDue() {
    if (playerAngle() < 360) return;
    rearmCoins();
    playerAngle() = 0;  // the overshoot is dropped
    countLap();
}

void RaceLayer::countLap() {
    total += 1;
    score += 1;
    // Two digits are a minimum, not a limit: 7 shows as 07 and 100 as 100.
    std::snprintf(ch, sizeof ch, "%02d", score);
    lapCounter->setString(ch);
    std::snprintf(ca, sizeof ca, "%i", total);
    coinCountLabel->setString(ca);
}

void RaceLayer::advanceOpponentAngles() {
    // Every frame, running or parked; never wrapped.
    for (int k = 0; k < 4; ++k) {
        const OpponentCar& o = circuit_.opponents[size_t(k)];
        if (o.ring < 0) continue;
        float& angle = *opponentAngles_[k];
        // The two branches round differently: here the rate is rounded to a float before the
        // addition, below only the sum is. The small differences build up over thousands of
        // frames, so changing one form into the other shifts where an opponent is late in a race.
        if (o.singlePrecision) angle += float(o.rate);
        else angle = float(double(angle) + o.rate);
    }
}

// Flags are only ever set here, so an opponent that has joined stays. Counting laps one by one,
// opponent 1 joins at score 1, opponent 2 at 6, opponent 3 at 11 and opponent 4 at 23. The test
// for a score above 0 is needed because 0 is a multiple of everything.
void RaceLayer::activateOpponents() {
    if (score > 0) var1 = 1;
    if (score > 0 && score % 6 == 0) var2 = 1;
    if (score > 0 && score % 11 == 0) var3 = 1;
    if (score > 0 && score % 23 == 0) var4 = 1;
    if (circuit_.opponentsHiddenUntilActive)
        for (int k = 0; k < 4; ++k)
            if (opponentActive(k + 1)) opponents[k]->setVisible(true);
}

bool RaceLayer::opponentActive(int k) { return *kFlags[k - 1] == 1; }

void RaceLayer::stepSpeed() {
    const float rise = circuit_.rise == SpeedRise::SpeedFactor ? speedFactor : brakeFactor;
    const float coastDown = circuit_.coast == CoastDown::HalfBrakeFactor ? brakeFactor / 2 : brakeFactor;
    // The comparisons with 1.3 are made in double precision on purpose: the
    // float nearest 1.3 is below it, so at rest the speed keeps cycling just
    // above the cruising speed instead of settling on it.
    constexpr double kCruise = 1.3;
    // The throttle is tested first and would win if both flags were 1; pressPedal clears the other
    // flag, so normally one is set.
    if (throttleHeld() == 1) {
        // The speed may pass the limit by less than one rise and is put back in the next frame.
        // With a limit of 3 and a rise of 0.2, it goes 2.9, 3.1, 3. The brake works the same way
        // downwards.
        if (speed < speedLimit) speed += rise;
        else speed = speedLimit;
    } else if (brakeHeld() == 1) {
        if (speed > brakeLimit) speed -= brakeFactor;
        else speed = brakeLimit;
    } else if (speed == kCruise) {
    } else if (speed < kCruise) {
        speed += brakeFactor;
    } else {
        // Above cruising speed the fall may be half as quick as the climb from below, depending on
        // the circuit's coast setting.
        speed -= coastDown;
    }
    // The elapsed time is not used, so speed is degrees per call of update and the race's pace
    // follows the frame rate. At a steady 1.3 a lap takes 277 steps.
    playerAngle() += speed;
}

void RaceLayer::placeOnRing(Node* node, const Ring& ring, float angle) {
    node->setPosition(ring.at(angle));
    node->setRotation3D({90, 0, angle - 90});
}

void RaceLayer::moveOpponents() {
    for (int k = 0; k < 4; ++k) {
        const OpponentCar& o = circuit_.opponents[size_t(k)];
        // An inactive opponent keeps its parking place while its angle runs on, so on joining it
        // jumps to wherever that angle has got to.
        if (o.ring >= 0 && opponentActive(k + 1))
            placeOnRing(opponents[k], circuit_.opponentRings[size_t(o.ring)], *opponentAngles_[k]);
    }
}

void RaceLayer::movePlayer() {
    const float angle = playerAngle();
    // Must be read before the car is turned below, which overwrites it.
    const float heading = playerCar->rotation3D().z;  // the previous frame's
    // The cases differ in what the trails see: the old place and old heading, the new place with
    // the old heading, or both new. At speed 1.3 the old heading is normally 1.3 degrees behind.
    switch (circuit_.pedals.follow) {
    case TrailsFollow::BeforeMoving:
        moveTrails(heading);
        placeOnRing(playerCar, circuit_.player.ring, angle);
        break;
    case TrailsFollow::MovedNotTurned:
        playerCar->setPosition(circuit_.player.ring.at(angle));
        moveTrails(heading);
        playerCar->setRotation3D({90, 0, angle - 90});
        break;
    case TrailsFollow::MovedAndTurned:
        placeOnRing(playerCar, circuit_.player.ring, angle);
        moveTrails(angle - 90);
        break;
    }
}

// --- pedals and trails ---

eng::ActionBindings pedalBindings() {
    eng::ActionBindings bindings;
    for (const char* key : {"Left", "a"}) bindings.bindKey(key, kBrakeAction);
    for (const char* key : {"Right", "d"}) bindings.bindKey(key, kThrottleAction);
    for (PadButton button : {PadButton::DpLeft, PadButton::LeftTrigger, PadButton::B})
        bindings.bindPad(button, kBrakeAction);
    for (PadButton button : {PadButton::DpRight, PadButton::RightTrigger, PadButton::A})
        bindings.bindPad(button, kThrottleAction);
    return bindings;
}

int RaceLayer::pedalOn(int side) const {
    if (circuit_.pedals.halves == Halves::LeftRightMiddle) return gameOverValue ? 0 : side;
    // In this layout a touch exactly on the middle counts as the throttle, and so does one on the
    // left once the game is over.
    return side < 0 && !gameOverValue ? -1 : 1;
}

int RaceLayer::pedalOf(const Touch& touch) const {
    const float middle = Director::get().winSize().width / 2;
    return pedalOn(touch.location.x < middle ? -1 : touch.location.x > middle ? 1 : 0);
}

void RaceLayer::onTouchesBegan(const std::vector<Touch>& touches) {
    if (!touches.empty()) pressPedal(pedalOf(touches.front()));
}

void RaceLayer::onTouchesMoved(const std::vector<Touch>&) {}

void RaceLayer::onTouchesEnded(const std::vector<Touch>& touches) {
    if (!touches.empty()) releasePedal(pedalOf(touches.front()));
}

void RaceLayer::onActionBegan(int action) {
    // Goes through pedalOn so that keys and buttons obey the same game-over rule as touches. The
    // side is never 0 here.
    if (action == kBrakeAction || action == kThrottleAction) pressPedal(pedalOn(action == kBrakeAction ? -1 : 1));
}

void RaceLayer::onActionEnded(int action) {
    if (action == kBrakeAction || action == kThrottleAction) releasePedal(pedalOn(action == kBrakeAction ? -1 : 1));
}

// Pressing one pedal lets go of the other, and releasing it later does not bring the first back:
// that one has to be pressed again. A pedal of 0 does nothing.
void RaceLayer::pressPedal(int pedal) {
    const Pedals& p = circuit_.pedals;
    if (pedal < 0) {
        brakeHeld() = 1;
        throttleHeld() = 0;
        if (p.trails) spawnBrakes();
        Audio::get().playEffect("res/brakesShort.mp3");
    } else if (pedal > 0) {
        if (p.trails) spawnAcc();
        FirstRaceHint::throttled(*this);
        throttleHeld() = 1;
        if (smoke) smoke->setVisible(true);
        if (p.throttleSound) Audio::get().playEffect(p.throttleSound);
        brakeHeld() = 0;
    }
}

void RaceLayer::releasePedal(int pedal) {
    const Pedals& p = circuit_.pedals;
    if (pedal < 0) {
        brakeHeld() = 0;
        for (auto& t : brakeStreaks) t->following = false;
        // This drops only the extra references. The trails are still children of the layer, so
        // their ribbons stay where they were left.
        brakeStreaks.clear();
        if (p.brakeReleaseHidesSmoke && smoke) smoke->setVisible(false);
        // These trails keep their following flag, but moveTrails only walks the list, so they stop
        // moving all the same.
        if (p.brakeReleaseDropsAccTrails) accStreaks.clear();
    } else if (pedal > 0) {
        throttleHeld() = 0;
        for (auto& t : accStreaks) t->following = false;
        if (smoke) smoke->setVisible(false);
        accStreaks.clear();
    }
}

namespace {
Vec2 behind(const Node& car, float rz, float distance) {
    // The heading is in degrees. A car at ring angle 0 has rz = -90, whose sine is -1 and cosine
    // 0, so a distance of 50 gives (-50, 0): the car faces +x and its trail lies to the left.
    double r = double(rz) * M_PI / 180.0;
    return car.position() + Vec2(float(distance * std::sin(r)), float(distance * std::cos(r)));
}
}  // namespace

// A new trail starts 50 behind the car, at the car's height, so that its
// ribbon leaves the wheels however high the car drives.
template <class Trail>
static std::shared_ptr<Trail> startTrail(RaceLayer& race, std::vector<std::shared_ptr<Trail>>& list) {
    auto trail = Trail::create();
    race.addChild(trail, -3);
    trail->following = true;
    list.push_back(trail);
    const Node& car = *race.playerCar;
    // The 50 is for the start only; the next moveTrails brings a brake mark to trailOffset behind
    // the car and an acceleration trail to 5.
    trail->streak->setPosition(behind(car, car.rotation3D().z, 50));
    trail->streak->setPositionZ(car.position3D().z);
    return trail;
}

void RaceLayer::spawnBrakes() {
    auto trail = startTrail(*this, brakeStreaks);
    drawOverHud(trail->streak);
    // A brake mark stops following after half a second even if the pedal is still held; an
    // acceleration trail has no such timer and follows until a release.
    trail->runAction(sequence({delay(0.5f), callFuncN([this](Node* n) { removeStreak(n); })}));
}

void RaceLayer::spawnAcc() { drawOverHud(startTrail(*this, accStreaks)->streak); }

void RaceLayer::removeStreak(Node* node) {
    // Despite the name nothing is removed: the node stays on the layer and merely stops following.
    // A node of another type is ignored.
    if (auto* trail = dynamic_cast<MotionStrakBrakes*>(node)) trail->following = false;
}

void RaceLayer::removeStreakAcc(Node* node) {
    if (auto* trail = dynamic_cast<MotionStreakAcc*>(node)) trail->following = false;
}

void RaceLayer::moveTrails(float rz) {
    for (auto& t : brakeStreaks)
        if (t->following) t->streak->setPosition(behind(*playerCar, rz, float(trailOffset)));
    for (auto& t : accStreaks)
        if (t->following) t->streak->setPosition(behind(*playerCar, rz, 5));
    if (smoke) smoke->setPosition(behind(*playerCar, rz, float(trailOffset)));
}

// --- contacts and the crash ---

Mat4 RaceLayer::cameraViewProjection() const {
    const Vec3 lp = position3D();
    // Read from right to left: a point is first moved by the layer's position, then taken through
    // the camera.
    return camera->viewProjection({lp.x, lp.y}, camera->aspect()) * glm::translate(Mat4(1.0f), lp);
}

// What the first race's hint must not cover, in view layout units: the
// player's ring (the car cruises round it until the first throttle; the
// opponents cross it there), the coins and the HUD, as the camera shows them.
std::vector<Rect> RaceLayer::inSightUnderHint() const {
    std::vector<Rect> out;
    if (!camera) return out;
    const Mat4 vp = cameraViewProjection();
    auto onView = [&](Vec3 p) {
        Vec4 clip = vp * Vec4(p, 1);
        // After the division by w the view runs from -1 to 1, which this maps to 0 to 1136 across
        // and 0 to 640 up; a point at 0, 0 lands on the centre, 568, 320.
        return Vec2{(clip.x / clip.w + 1) * 568, (clip.y / clip.w + 1) * 320};
    };
    // A disc of `radius` layout units round `centre`, by the box it covers on the view.
    auto disc = [&](Vec3 centre, float radius) {
        // The limits start inside out, so the first projected point replaces both.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (Vec3 off : {Vec3{-radius, 0, 0}, Vec3{radius, 0, 0}, Vec3{0, -radius, 0}, Vec3{0, radius, 0}}) {
            Vec2 p = onView(centre + off);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        out.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    };
    const PlayerCar& p = circuit_.player;
    // Steps of 5 degrees give 72 places, and with two heights at each, 144 boxes for the ring.
    for (int deg = 0; deg < 360; deg += 5) {
        Vec2 at = p.ring.at(deg);
        // The car, about half its length round its place, at its wheels and its roof.
        disc({at.x, at.y, p.height}, 1.3f * p.scale);
        disc({at.x, at.y, p.height + 0.8f * p.scale}, 1.3f * p.scale);
    }
    for (const Vec3& place : circuit_.coins) disc({place.x, place.y, 30}, 40);  // coins rest at 30
    for (const Node* n : {static_cast<const Node*>(scoreBoard), static_cast<const Node*>(coinIcon),
                          static_cast<const Node*>(coinCountLabel)}) {
        if (!n) continue;
        Rect box = n->boundingBox();
        float z = n->position3D().z;
        Vec2 lo = onView({box.minX(), box.minY(), z}), hi = onView({box.maxX(), box.maxY(), z});
        // Takes the smaller corner and the absolute size, so the box keeps a positive width and
        // height even if the projection swaps the corners.
        out.push_back({std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)});
    }
    return out;
}

void RaceLayer::onEnter() {
    Layer::onEnter();
    FirstRaceHint::addTo(*this, position(), inSightUnderHint());
    // Decoded on a worker while the race runs, or kept from the race before
    // (a race again); asked for once every image of the start is made, since
    // an image not cached would wait for the worker.
    Director::get().assets().decodeForLater(panelImages());
    // A listener that is still registered is not added twice. onExit sets the number back to 0, so
    // entering again registers a new one.
    if (!circuit_.physics || contactListener_) return;
    if (PhysicsWorld* world = sceneWorld())
        contactListener_ = world->addContactListener([this](PhysicsContact& contact) { return onContactBegin(contact); });
}

void RaceLayer::onExit() {
    if (contactListener_) {
        // The listener captures this layer, so it has to be taken off the world before the layer
        // goes.
        if (PhysicsWorld* world = sceneWorld()) world->removeContactListener(contactListener_);
        contactListener_ = 0;
    }
    Layer::onExit();
}

bool RaceLayer::onContactBegin(PhysicsContact& contact) {
    uint32_t ida = contact.a->collisionBitmask();
    uint32_t idb = contact.b->collisionBitmask();
    for (int k = 1; k <= 4; ++k) {
        // The two bodies can come in either order, so both are tried: opponent 3 has mask 4 and
        // matches as 1 and 4 or as 4 and 1.
        bool pair = (ida == 1 && idb == uint32_t(k + 1)) || (idb == 1 && ida == uint32_t(k + 1));
        if (pair && opponentActive(k)) crashWith(k);
    }
    return true;
}

bool RaceLayer::crashWith(int k) {
    // A second contact in the same step, or one after the crash began, must
    // not start another crash sequence.
    if (crashStarted_) return false;
    crashStarted_ = true;
    Audio::get().playEffect("res/accident.wav");
    Node* cars[2] = {playerCar, opponents[k - 1]};
    for (int i = 0; i < 2; ++i) {
        auto sparks = ParticleEmitter::create("res/small.plist");
        sparks->setPosition3D(cars[i]->position3D());
        crashEmitters[i] = sparks.get();
        drawOverHud(sparks.get());
        addChild(sparks, 5);
    }
    ShakeScreenFunc(10);
    return true;
}

void RaceLayer::ShakeScreenFunc(float intensity) {
    // Stops the whole per-frame step, so cars, coins and laps stand still while the camera's
    // actions play on.
    unscheduleUpdate();
    Audio::get().playEffect("res/accident.wav");
    float r1 = random01();
    float r2 = random01();
    // Centres the random offset on 0: with an intensity of 10 it lies between -5 and 5, and r1 =
    // 0.8 gives 3.
    float dx = r1 * intensity - intensity / 2;
    float dy = r2 * intensity - intensity / 2;
    Vec2 rest = road->position() + Vec2(-80, -120);
    // Each shake goes out and straight back, so the 15 repeats add no net movement and last 15 *
    // 0.06 = 0.9 seconds. The camera then settles at its rest point, and collisionCall comes last
    // so that the race ends only after the shake.
    camera->runAction(sequence({
        repeat(sequence({moveBy(0.03f, {dx, -dy}), moveBy(0.03f, {-dx, dy})}), 15),
        moveTo(0.01f, rest),
        callFunc([this] { collisionCall(); }),
    }));
}
