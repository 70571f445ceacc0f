// The race core: one race of any circuit, built from the circuit's
// description (circuit.h). Its set-up keeps the base race's order; its
// per-frame step is the ring race's; the touch handlers, the crash, the game
// over, the HUD and the two panels serve every circuit. A circuit's class
// gives its description, its name, a new race of itself, and overrides only
// what really differs (see the hooks below).
#pragma once

#include "app/layout.h"
#include "circuit.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/nodes.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "MotionStreaks.h"

#include <memory>
#include <string>
#include <vector>

// The pedals as the game's input actions, held by keys and pad buttons as a
// finger on a half holds them. The throttle: the keys Right and D, the pad's
// d-pad right, right trigger and A. The brake: the keys Left and A, the pad's
// d-pad left, left trigger and B.
enum PedalAction { kBrakeAction = 1, kThrottleAction = 2 };
eng::ActionBindings pedalBindings();

class RaceLayer : public eng::Layer {
public:
    explicit RaceLayer(const Circuit& circuit);
    const Circuit& circuit() const { return circuit_; }

    // --- members the race's rules name ---
    float speed = 1.3f;              // degrees per frame
    eng::Model* playerCar = nullptr;
    eng::Sprite* playerMarker = nullptr;  // the ring round the player's wheels, a child of playerCar
    int trailOffset = 20;            // layout units behind the car
    // Trails that may still follow the car; the lists hold extra references.
    std::vector<std::shared_ptr<MotionStrakBrakes>> brakeStreaks;
    std::vector<std::shared_ptr<MotionStreakAcc>> accStreaks;
    eng::Model* road = nullptr;
    eng::Sprite* pedalImages[2] = {};
    eng::Model* opponents[4] = {};
    eng::Model* ground = nullptr;
    eng::Model* coin = nullptr;
    eng::Model* finishLines[2] = {};
    std::vector<eng::Model*> props;  // trees, rocks
    eng::Sprite* scoreBoard = nullptr;
    eng::Label* lapCounter = nullptr;
    eng::Label* ghostDigits = nullptr;
    eng::Sprite* coinIcon = nullptr;
    eng::Label* coinCountLabel = nullptr;
    eng::Model* carriers[5] = {};    // the player's, then opponents 1-4; none without physics
    eng::Layer* resultLayer = nullptr;
    eng::Label* resultScoreLabel = nullptr;
    eng::Label* resultHighScoreLabel = nullptr;
    // Beside the result panel's labels: the coins this run put in the bank,
    // and the mark of a run that beat the best score.
    eng::Label* resultCoinsLabel = nullptr;
    eng::Sprite* newBestMark = nullptr;
    int runCoins = 0;                // coins this run has added to the bank, as banked
    eng::ParticleEmitter* smoke = nullptr;  // none on a circuit without smoke
    eng::ParticleEmitter* crashEmitters[2] = {};
    eng::PhysicsBody* opponentBodies[4] = {};
    float coinVelocity = 0;          // units per frame
    eng::Camera* camera = nullptr;
    eng::Size layoutSize = kLayoutSize;
    int runState = 0;                // 0 running, 1 paused, 2 game over
    eng::Layer* pauseLayer = nullptr;
    eng::PhysicsWorld* physicsWorld = nullptr;

    // The set-up, in the base race's order, from the circuit's description.
    bool init() override;
    // The ring race's step: carriers, coins, lap, opponents' angles, speed,
    // opponents joining, the cars and their trails.
    void update(float dt) override;

    void setPhysicsWorld(eng::PhysicsWorld* world) { physicsWorld = world; }
    // Uniform on-screen size despite the layer's unequal scales.
    void rescale(eng::Node* node);

    // The coin's spin, run three times a frame: 2 degrees about x, 4 more in the air.
    void rotateCoin(eng::Node* node);

    // Trails behind the car, and the end of a trail's following.
    void spawnBrakes();
    void spawnAcc();
    void removeStreak(eng::Node* node);     // a brake mark, after its 0.5 s
    void removeStreakAcc(eng::Node* node);  // an acceleration trail
    // Moves the following trails and the smoke behind the car: `rz` is the
    // car's 2D angle, so (sin rz, cos rz) points backwards.
    void moveTrails(float rz);

    // The screen halves: the first touch of each set counts.
    void onTouchesBegan(const std::vector<eng::Touch>& touches) override;
    void onTouchesMoved(const std::vector<eng::Touch>& touches) override;
    void onTouchesEnded(const std::vector<eng::Touch>& touches) override;
    // A pedal's keys and buttons: the brake as a finger on the left half, the
    // throttle as one on the right.
    void onActionBegan(int action) override;
    void onActionEnded(int action) override;

    // The crash: shakes the camera, then ends the race in `collisionCall`.
    void ShakeScreenFunc(float intensity);
    void collisionCall();

    // Panel buttons.
    void homeCall();
    void resumeCall();
    void againCall();
    void shareCall();
    void rateCall();
    void leader();
    void onKeyReleased(eng::Key key) override;
    // The window's focus lost in a running race pauses it as Back does.
    void onFocusLost() override;
    // Banks the coins counted so far unless the game-over step has: leaving
    // the race, going to the background or quitting keeps them.
    void saveProgress() override;
    // Adds the coins won since the bank was last read or saved to the bank
    // as stored now (see saveBank), and shows the bank that results.
    void bankCoins();

    void onEnter() override;
    void onExit() override;
    void writeState(eng::JsonWriter& out) const override;

    // The field of view for a window: 60 degrees, except exactly 2048 or 1024
    // points wide, where it follows the larger of the layout scales.
    static float fieldOfView(eng::Size winPoints);
    // A point of the race layer to clip space, as the renderer sees the race
    // this frame (the camera must be there).
    eng::Mat4 cameraViewProjection() const;

    // A scene holding a new race of `Race`, with a physics world when the
    // circuit crashes by contacts. The factory behind each createScene.
    template <class Race>
    static std::shared_ptr<eng::Scene> makeScene();
    // The images a race of `circuit` draws in its first frame, for decoding
    // them ahead. The panels' come later, when they are first shown.
    static std::vector<std::string> imagesAtStart(const Circuit& circuit);
    // The images of the pause and result panels.
    static std::vector<std::string> panelImages();

protected:
    // A new race of the same circuit.
    virtual std::shared_ptr<eng::Scene> newRace() const = 0;

    // --- bindings: a circuit keeping its own race state points the core at
    // its members (in its constructor) for each part its description marks
    // StateSource::Own. The rest reads the shared globals.
    void bindPlayerAngle(float& angle) { playerAngle_ = &angle; }
    void bindOpponentAngle(int opponent, float& angle) { opponentAngles_[opponent - 1] = &angle; }
    void bindPedals(int& brake, int& throttle) {
        brakeFlag_ = &brake;
        throttleFlag_ = &throttle;
    }
    float& playerAngle() { return *playerAngle_; }
    int& brakeHeld() { return *brakeFlag_; }
    int& throttleHeld() { return *throttleFlag_; }

    // --- hooks: where a circuit adds what the description cannot say ---
    virtual void afterCoin() {}       // more coins, right after the lap coin
    virtual void afterOpponents() {}  // the opponents are made and parked
    // The coins' bounce and pick-up in the step; the lap coin by default.
    virtual void stepCoins();
    // What a completed lap rearms before it counts (the lap coin's chime).
    virtual void rearmCoins();
    // Named members of the circuit's own, added to the state dump.
    virtual void writeOwnState(eng::JsonWriter&) const {}
    virtual void writeOwnNodes(eng::JsonWriter&) const {}
    // Contact-begin on the scene's physics world; true lets the bodies collide.
    // A touch of the player and an active opponent starts the crash, once.
    virtual bool onContactBegin(eng::PhysicsContact& contact);

    // --- pieces of the step ---
    void copyCarriers();  // each car's placement onto its body carrier
    // Bounce and pick-up of a coin; `chimed` is its once-a-lap sound flag.
    // True in the frame the car first reaches it in the lap.
    bool stepCoin(eng::Model* coinModel, float& velocity, int& chimed);
    // When the player's angle has reached 360: rearm the coins, back to 0
    // (the overshoot is dropped) and count the lap.
    void lapIfDue();
    // One point more: score and bank, and the HUD labels that show them.
    void countLap();
    void advanceOpponentAngles();
    void activateOpponents();  // switches opponents on by `score` (and shows them, if hidden)
    // Opponent `k` (1..4) has been switched on: it drives and can crash.
    static bool opponentActive(int k);
    // Throttle, brake or drift back to the cruising speed, then on along the ring.
    void stepSpeed();
    // The player's car onto its ring at its angle, with the trails at the
    // circuit's moment; then every active opponent onto its ring.
    void movePlayer();
    void moveOpponents();
    static void placeOnRing(eng::Node* node, const Ring& ring, float angle);
    // The crash's sparks from both cars, then the shake; false (and nothing
    // happens) once a crash has begun: one crash, one game over per race.
    bool crashWith(int opponent);

    // Draws `node` with what moves on the circuit, over the HUD.
    void drawOverHud(eng::Node* node);
    void playClick();
    eng::Model* addModel(const std::string& model, const std::string& texture, int z);
    eng::Sprite* addSprite(const std::string& file, int z);
    eng::Model* addPlaced(const Placement& p);
    void writeNode(eng::JsonWriter& out, const char* name, const eng::Node* node) const;

private:
    int bankedTotal_ = 0;  // `total` as the store last had it: what is above it was won here

    // Set-up pieces.
    void fitLayout(eng::Vec2 layerPosition);
    void setUpAudio();
    eng::Layer* makePanelLayer();
    // Fill each panel once, the first time it comes into view.
    void fillPausePanel();
    void fillResultPanel();
    // The pause panel into view, the platform paused (runState 1).
    void pause();
    void makeCoin();
    void makePlayerCar();
    void markPlayerCar();
    // What the first race's hint must leave in sight (view layout units).
    std::vector<eng::Rect> inSightUnderHint() const;
    void makeSmoke();
    void makeCamera();
    void makePedalHints();
    void makeCoinIcon();
    void makeHud();  // lap counter, ghost digits, coin count
    void makeFinishLines();
    void makeProps();
    void makeOpponents();  // parked, with `score` reset between the first and the second
    void makeBodies();     // body carriers and their boxes, with the set-up's log line
    void makeScenery();    // ground or water, the shadow, the props
    void setDrawOrders();  // the HUD over the circuit, what moves over the HUD
    eng::Size attachBody(int index, const eng::Model& standsFor, const Body& body, bool anchorAtOrigin);
    // The pedal a touch on `side` of the middle (-1 left, 1 right, 0 on it)
    // works: -1 brake, 1 throttle, 0 neither.
    int pedalOn(int side) const;
    int pedalOf(const eng::Touch& touch) const;
    void pressPedal(int pedal);
    void releasePedal(int pedal);
    eng::Vec2 resultPanelPosition() const;

    const Circuit& circuit_;
    float* playerAngle_ = nullptr;
    float* opponentAngles_[4] = {};
    int* brakeFlag_ = nullptr;
    int* throttleFlag_ = nullptr;
    bool crashStarted_ = false;
    int contactListener_ = 0;
};

template <class Race>
std::shared_ptr<eng::Scene> RaceLayer::makeScene() {
    auto layer = eng::createLayer<Race>();
    if (!layer) return eng::Scene::create();
    auto scene = layer->circuit().physics ? eng::Scene::createWithPhysics() : eng::Scene::create();
    scene->addChild(layer);
    if (layer->circuit().physics) layer->setPhysicsWorld(scene->physicsWorld());
    return scene;
}
