#include "RaceLayer.h"

#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "app/screens.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "services/ThirdPartyInterface.h"

#include <cmath>
#include <cstdio>

using namespace eng;

namespace {
const Color3B kPanelColour{211, 111, 0};
const char* kDisplayFont = "fonts/vantrifont.ttf";
const char* kDotFont = "fonts/Dotmatrx.ttf";
}  // namespace

float RaceLayer::fieldOfView(Size win) {
    float k = std::max(win.width / 1136.0f, win.height / 640.0f);
    if (win.width == 2048) return k * 60 * 1.05f / 2;
    if (win.width == 1024) return k * 60 * 1.05f;
    return 60;
}

void RaceLayer::rescale(Node* node) { rescaleToWindow(node); }

void RaceLayer::fitLayout(Vec2 layerPosition) {
    layoutSize = {1136, 640};
    fitLayoutToWindow(*this, layoutSize);
    setPosition(layerPosition);
}

Layer* RaceLayer::makePanelLayer() {
    auto panel = Layer::create();
    panel->setPosition(2000, 20000);
    panel->setAnchorPoint({0, 0});
    panel->setOverlay(true);
    Layer* raw = panel.get();
    addChild(panel, 10);
    return raw;
}

Model* RaceLayer::addModel(const std::string& model, const std::string& texture, int z) {
    auto m = Model::create(model, texture);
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

void RaceLayer::fillPausePanel() {
    Layer& p = *pauseLayer;
    auto strip = Sprite::create("res/buttongBg.png");
    strip->setPosition(568, 30);
    strip->setScaleY(1.3f);
    p.addChild(strip, 11);
    auto backdrop = Sprite::create("res/black.png");
    backdrop->setPosition(568, 320);
    backdrop->setScale(20);
    backdrop->setOpacity(200);
    p.addChild(backdrop, 10);
    auto bar = Sprite::create("res/blackbar.png");
    bar->setPosition(368, 560);
    bar->setScale(1.5f, 2);
    bar->setOpacity(250);
    p.addChild(bar, 11);
    auto title = Label::createWithTTF("GAME PAUSED", kDisplayFont, 80);
    title->setPosition(568, 565);
    title->setColor(kPanelColour);
    rescale(title.get());
    p.addChild(title, 12);
    auto home = Button::create("res/home.png", "res/home.png", [this] { homeCall(); });
    home->setPosition(410, 60);
    rescale(home.get());
    auto resume = Button::create("res/resume.png", "res/resume.png", [this] { resumeCall(); });
    resume->setPosition(540, 60);
    rescale(resume.get());
    auto menu = Menu::create({home, resume});
    menu->setPosition(75, 0);
    p.addChild(menu, 12);
}

void RaceLayer::fillResultPanel(const ResultPanelLayout& l) {
    Layer& p = *resultLayer;
    auto image = [&](const char* file, Vec2 pos, float sx, float sy, uint8_t opacity, int z) {
        auto s = Sprite::create(file);
        s->setPosition(pos);
        s->setScale(sx, sy);
        s->setOpacity(opacity);
        p.addChild(s, z);
    };
    image("res/black.png", {568, 320}, l.backdropScale, l.backdropScale, 200, 10);
    image("res/blackbar.png", l.titleBar, 1.5f, 2, 250, 11);
    image("res/blackbar.png", l.scoreBar, 1.2f, 1.2f, 250, 11);
    image("res/blackbar.png", l.highScoreBar, 1.2f, 1.2f, 250, 11);
    image("res/buttongBg.png", l.buttonStrip, 1, l.buttonStripScaleY, 255, 11);
    auto label = [&](const std::string& text, Vec2 pos, float size = 50) {
        auto t = Label::createWithTTF(text, kDisplayFont, size);
        t->setPosition(pos);
        t->setColor(kPanelColour);
        rescale(t.get());
        Label* raw = t.get();
        p.addChild(t, 12);
        return raw;
    };
    label("GAME OVER", l.title, 80);
    label("HIGH SCORE", l.highScoreCaption);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", highScore);
    resultHighScoreLabel = label(buf, l.highScoreValue);
    std::snprintf(buf, sizeof buf, "%i", score);
    resultScoreLabel = label(buf, l.scoreValue);
    label("SCORE", l.scoreCaption);
    auto button = [&](const char* file, Vec2 pos, std::function<void()> fn) {
        auto b = Button::create(file, file, std::move(fn));
        b->setPosition(pos);
        rescale(b.get());
        return b;
    };
    auto menu = Menu::create({
        button("res/home.png", {120, 70}, [this] { homeCall(); }),
        button("res/play.png", {400, 70}, [this] { againCall(); }),
        button("res/leaderboard.png", {250, 70}, [this] { leader(); }),
        button("res/share.png", {550, 70}, [this] { shareCall(); }),
        button("res/star.png", {680, 70}, [this] { rateCall(); }),
    });
    menu->setPosition(l.buttonGroup);
    p.addChild(menu, 12);
}

void RaceLayer::makeCamera(Vec3 position) {
    Size win = Director::get().winSize();
    auto cam = Camera::createPerspective(fieldOfView(win), win.width / win.height, 1, 1000);
    cam->setPosition3D(position);
    cam->setRotation3D({10, 0, 0});
    // The whole playfield: both rings, the coin, the HUD at the top and the
    // pedal hints and scenery that reach past the layout's left edge (the
    // framing is kept symmetric about the camera, which stands 100 right of
    // the layout's centre).
    cam->setFraming({-80, 20, 1136 + 160, 610});
    camera = cam.get();
    addChild(cam);
}

void RaceLayer::makeCoinIcon(const RaceHudLayout& l) {
    coinIcon = addSprite("res/coinBg.png", 3);
    coinIcon->setPosition(l.coinIcon);
    coinIcon->setFlippedX(true);
    coinIcon->setScale(l.coinIconScale);
}

void RaceLayer::makeHud(const RaceHudLayout& l) {
    auto counter = Label::createWithTTF("00", kDotFont, 60);
    counter->setPosition(l.lapCounter);
    counter->setColor({255, 0, 0});
    lapCounter = counter.get();
    addChild(counter, 2);
    auto ghost = Label::createWithTTF("00", kDotFont, 60);
    ghost->setPosition(l.lapCounter);
    ghost->setColor({255, 0, 0});
    ghost->setOpacity(50);
    ghost->setSkewX(l.ghostSkewX);
    ghostDigits = ghost.get();
    addChild(ghost, 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", total);
    auto coins = Label::createWithTTF(buf, kDisplayFont, 40);
    coins->setPosition(l.coinLabel);
    coins->setScale(l.coinLabelScale);
    coinCountLabel = coins.get();
    addChild(coins, 4);
}

void RaceLayer::makeOpponent(int index, const OpponentDesc& desc) {
    Model* m = addModel(desc.model, "res/cartexture.jpg", 5);
    m->setScale(desc.scale);
    if (desc.anchorAtOrigin) m->setAnchorPoint({0, 0});
    m->setPosition(desc.parking);
    opponents[index] = m;
}

Size RaceLayer::attachBody(int index, const std::string& carrierModel, const Model& standsFor, const BodyDesc& body,
                           bool anchorAtOrigin) {
    Model* carrier = addModel(carrierModel, "res/cartexture.jpg", 3);
    carrier->setVisible(false);
    if (anchorAtOrigin) carrier->setAnchorPoint({0, 0});
    carriers[index] = carrier;
    Rect bb = standsFor.boundingBox();
    BoxBodyDesc d;
    d.size = {bb.width + body.extraWidth, bb.height + body.extraHeight};
    d.offset = {bb.width / 2, 0};
    d.material = body.material;
    d.collision = body.collision;
    d.contactTest = 1;
    d.dynamic = body.dynamic;
    d.gravity = false;
    auto pb = PhysicsBody::createBox(d);
    if (index > 0) opponentBodies[index - 1] = pb.get();
    carrier->setPhysicsBody(pb);
    return {bb.width, bb.height};
}

void RaceLayer::placeOnRing(Node* node, float angle, Vec2 centre, float rx, float ry) {
    double rad = double(angle) * M_PI / 180.0;
    node->setPosition(float(centre.x + rx * std::sin(rad)), float(centre.y + ry * std::cos(rad)));
    node->setRotation3D({90, 0, angle - 90});
}

void RaceLayer::rotateCoin(Node* node) {
    Vec3 r = node->rotation3D();
    r.x += 2;
    if (node->position3D().z > 31) r.x += 4;
    node->setRotation3D(r);
}

int RaceLayer::screenHalf(const Touch& touch) {
    float middle = Director::get().winSize().width / 2;
    if (touch.location.x < middle) return -1;
    if (touch.location.x > middle) return 1;
    return 0;
}

void RaceLayer::onTouchesBegan(const std::vector<Touch>& touches) {
    if (touches.empty() || gameOverValue) return;
    int half = screenHalf(touches.front());
    if (half < 0) {
        slow = 1;
        fast = 0;
        spawnBrakes();
        Audio::get().playEffect("res/brakesShort.mp3");
    } else if (half > 0) {
        spawnAcc();
        fast = 1;
        smoke->setVisible(true);
        if (const char* sound = throttleSound()) Audio::get().playEffect(sound);
        slow = 0;
    }
}

void RaceLayer::onTouchesMoved(const std::vector<Touch>&) {}

void RaceLayer::onTouchesEnded(const std::vector<Touch>& touches) {
    if (touches.empty() || gameOverValue) return;
    int half = screenHalf(touches.front());
    if (half < 0) {
        slow = 0;
        for (auto& t : brakeStreaks) t->following = false;
        brakeStreaks.clear();
    } else if (half > 0) {
        fast = 0;
        for (auto& t : accStreaks) t->following = false;
        smoke->setVisible(false);
        accStreaks.clear();
    }
}

namespace {
Vec2 behind(const Node& car, float rz, float distance) {
    double r = double(rz) * M_PI / 180.0;
    return car.position() + Vec2(float(distance * std::sin(r)), float(distance * std::cos(r)));
}
}  // namespace

void RaceLayer::spawnBrakes() {
    auto trail = MotionStrakBrakes::create();
    addChild(trail, -3);
    trail->following = true;
    brakeStreaks.push_back(trail);
    trail->streak->setPosition(behind(*playerCar, playerCar->rotation3D().z, 50));
    trail->runAction(sequence({delay(0.5f), callFuncN([this](Node* n) { removeStreak(n); })}));
}

void RaceLayer::spawnAcc() {
    auto trail = MotionStreakAcc::create();
    addChild(trail, -3);
    trail->following = true;
    accStreaks.push_back(trail);
    trail->streak->setPosition(behind(*playerCar, playerCar->rotation3D().z, 50));
}

void RaceLayer::removeStreak(Node* node) {
    if (auto* trail = dynamic_cast<MotionStrakBrakes*>(node)) trail->following = false;
}

void RaceLayer::moveTrails(float rz) {
    for (auto& t : brakeStreaks)
        if (t->following) t->streak->setPosition(behind(*playerCar, rz, float(trailOffset)));
    for (auto& t : accStreaks)
        if (t->following) t->streak->setPosition(behind(*playerCar, rz, 5));
    smoke->setPosition(behind(*playerCar, rz, float(trailOffset)));
}

void RaceLayer::copyCarriers() {
    Node* cars[5] = {playerCar, opponents[0], opponents[1], opponents[2], opponents[3]};
    for (int i = 0; i < 5; ++i) {
        if (!cars[i] || !carriers[i]) continue;
        carriers[i]->setPosition3D(cars[i]->position3D());
        carriers[i]->setRotation3D(cars[i]->rotation3D());
    }
}

void RaceLayer::stepCoin(Model* coinModel, float& velocity, int& chimed) {
    Vec3 p = coinModel->position3D();
    p.z += velocity;
    velocity -= 0.2f;
    if (p.z < 30) p.z = 30;
    coinModel->setPosition3D(p);
    Vec2 gap = playerCar->position() - Vec2(p.x, p.y);
    if (std::sqrt(gap.x * gap.x + gap.y * gap.y) < 50) {
        if (chimed == 0) {
            Audio::get().playEffect("res/Collect.wav");
            chimed = 1;
        }
        velocity = 3;
    }
}

void RaceLayer::countLap() {
    total += 1;
    score += 1;
    std::snprintf(ch, sizeof ch, "%02d", score);
    lapCounter->setString(ch);
    std::snprintf(ca, sizeof ca, "%i", total);
    coinCountLabel->setString(ca);
}

void RaceLayer::activateOpponents() {
    if (score > 0) var1 = 1;
    if (score > 0 && score % 6 == 0) var2 = 1;
    if (score > 0 && score % 11 == 0) var3 = 1;
    if (score > 0 && score % 23 == 0) var4 = 1;
}

void RaceLayer::stepSpeed(float& angle, float rise, float coastDown) {
    // The comparisons with 1.3 are made in double precision on purpose: the
    // float nearest 1.3 is below it, so at rest the speed keeps cycling just
    // above the cruising speed instead of settling on it.
    constexpr double kCruise = 1.3;
    if (fast == 1) {
        if (speed < speedLimit) speed += rise;
        else speed = speedLimit;
    } else if (slow == 1) {
        if (speed > brakeLimit) speed -= brakeFactor;
        else speed = brakeLimit;
    } else if (speed == kCruise) {
    } else if (speed < kCruise) {
        speed += brakeFactor;
    } else {
        speed -= coastDown;
    }
    angle += speed;
}

void RaceLayer::playClick() { Audio::get().playEffect("res/little.wav"); }

void RaceLayer::onEnter() {
    Layer::onEnter();
    if (!contactsWanted_ || contactListener_) return;
    if (PhysicsWorld* world = sceneWorld())
        contactListener_ = world->addContactListener([this](PhysicsContact& c) { return onContactBegin(c); });
}

void RaceLayer::onExit() {
    if (contactListener_) {
        if (PhysicsWorld* world = sceneWorld()) world->removeContactListener(contactListener_);
        contactListener_ = 0;
    }
    Layer::onExit();
}

bool RaceLayer::onContactBegin(PhysicsContact& contact) {
    uint32_t ida = contact.a->collisionBitmask();
    uint32_t idb = contact.b->collisionBitmask();
    const int* flags[4] = {&var1, &var2, &var3, &var4};
    for (int k = 1; k <= 4; ++k) {
        bool pair = (ida == 1 && idb == uint32_t(k + 1)) || (idb == 1 && ida == uint32_t(k + 1));
        if (pair && *flags[k - 1] == 1) crashWith(k);
    }
    return true;
}

void RaceLayer::crashWith(int k) {
    // A second contact in the same step, or one after the crash began, must
    // not start another crash sequence.
    if (crashStarted_) return;
    crashStarted_ = true;
    Audio::get().playEffect("res/accident.wav");
    Node* cars[2] = {playerCar, opponents[k - 1]};
    for (int i = 0; i < 2; ++i) {
        auto sparks = ParticleEmitter::create("res/small.plist");
        sparks->setPosition3D(cars[i]->position3D());
        crashEmitters[i] = sparks.get();
        addChild(sparks, 5);
    }
    ShakeScreenFunc(10);
}

void RaceLayer::ShakeScreenFunc(float intensity) {
    unscheduleUpdate();
    Audio::get().playEffect("res/accident.wav");
    float r1 = random01();
    float r2 = random01();
    float dx = r1 * intensity - intensity / 2;
    float dy = r2 * intensity - intensity / 2;
    Vec2 rest = road->position() + Vec2(-80, -120);
    camera->runAction(sequence({
        repeat(sequence({moveBy(0.03f, {dx, -dy}), moveBy(0.03f, {-dx, dy})}), 15),
        moveTo(0.01f, rest),
        callFunc([this] { collisionCall(); }),
    }));
}

Vec2 RaceLayer::resultPanelPosition() const {
    float width = Director::get().winSize().width;
    if (width == 2048) return {-30, 10};
    if (width == 1024) return {-160, 10};
    return {-130, 10};
}

void RaceLayer::collisionCall() {
    runState = 2;
    totalRounds += 1;
    if (totalRounds % 3 == 0) ThirdPartyInterface::showInterstitial();
    gameOverValue = true;
    std::snprintf(sco, sizeof sco, "%i", score);
    resultScoreLabel->setString(sco);
    if (highScore < score) highScore = score;
    saveStoreKey("HIGHSCORE", highScore);
    std::snprintf(high, sizeof high, "%i", highScore);
    resultHighScoreLabel->setString(high);
    ThirdPartyInterface::reportHighScore(highScore);
    // From here the scene is drawn through the default camera.
    if (camera) {
        auto keep = camera->shared();
        camera->removeFromParent();
        keep->stopAllActions();
        camera = nullptr;
    }
    setPositionX(gameOverLayerX());
    saveStoreKey("Distance", total);
    resultLayer->setPosition(resultPanelPosition());
}

void RaceLayer::homeCall() {
    Director& dir = Director::get();
    if (dir.isPaused()) dir.resume();
    playClick();
    // Before the garage is built: it loads the bank from the store.
    saveProgress();
    dir.replaceScene(createGarageScene());
}

void RaceLayer::saveProgress() {
    // The bank is written whole, never added to, so saving it again is harmless.
    if (runState != 2) saveStoreKey("Distance", total);
}

void RaceLayer::resumeCall() {
    pauseLayer->setPosition(5000, 5000);
    runState = 0;
    Director::get().resume();
}

void RaceLayer::againCall() {
    playClick();
    Director::get().replaceScene(newRace());
}

void RaceLayer::shareCall() {
    playClick();
    std::snprintf(sc, sizeof sc, "%i", score);
    ThirdPartyInterface::sendTweet(sc);
}

void RaceLayer::rateCall() {
    playClick();
    ThirdPartyInterface::rate();
}

void RaceLayer::leader() {
    playClick();
    ThirdPartyInterface::showGameCenterInterface();
}

void RaceLayer::onKeyReleased(Key) {
    if (const char* line = pauseLogLine()) logLine("%s", line);
    Director& dir = Director::get();
    switch (runState) {
    case 0:
        pauseLayer->setPosition(0, 10);
        runState = 1;
        dir.pause();
        break;
    case 1:
        pauseLayer->setPosition(3000, 10000);
        runState = 0;
        dir.resume();
        break;
    case 2: dir.replaceScene(createGarageScene()); break;
    default: break;
    }
}

void RaceLayer::writeState(JsonWriter& j) const {
    j.field("speed", speed);
    j.field("runState", runState);
    j.field("coinVelocity", coinVelocity);
    j.field("trailOffset", trailOffset);
    j.key("nodes").beginObject();
    auto node = [&](const char* name, const Node* n) {
        if (!n) return;
        j.key(name).beginObject();
        Vec3 p = n->position3D(), r = n->rotation3D();
        j.key("position").beginArray().value(p.x).value(p.y).value(p.z).endArray();
        j.key("rotation").beginArray().value(r.x).value(r.y).value(r.z).endArray();
        j.field("visible", n->isVisible());
        j.endObject();
    };
    node("playerCar", playerCar);
    node("opponent1", opponents[0]);
    node("opponent2", opponents[1]);
    node("opponent3", opponents[2]);
    node("opponent4", opponents[3]);
    node("coin", coin);
    node("camera", camera);
    node("road", road);
    node("finishLine", finishLine);
    node("pauseLayer", pauseLayer);
    node("resultLayer", resultLayer);
    j.endObject();
    if (camera) {
        j.field("cameraFieldOfView", camera->fieldOfView());
        j.field("cameraDepthUnit", camera->depthUnit());
        // Layout point -> clip space, as the renderer sees the race this frame.
        Vec3 lp = position3D();
        Mat4 vp = camera->viewProjection({lp.x, lp.y}, camera->aspect()) * glm::translate(Mat4(1.0f), lp);
        j.key("cameraViewProjection").beginArray();
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) j.value(vp[col][row]);
        j.endArray();
    }
    j.field("lapCounter", lapCounter ? lapCounter->string() : "");
    j.field("coinCount", coinCountLabel ? coinCountLabel->string() : "");
}
