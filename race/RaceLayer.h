// What every race shares: the members the circuits have in common, the pieces
// of their set-up (layout fitting, camera, HUD, the two panels), the panel
// buttons and the Back key. Each circuit's class runs its own set-up in its
// own order from these pieces and its data table.
#pragma once

#include "engine/menu.h"
#include "engine/nodes.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "MotionStreaks.h"

#include <memory>
#include <string>
#include <vector>

// Where a circuit puts its HUD and panel nodes (layout units).
struct RaceHudLayout {
    eng::Vec2 scoreBoard{228, 330};
    eng::Vec2 lapCounter{218, 330};
    float ghostSkewX = 0;
    eng::Vec2 coinIcon{836, 560};
    float coinIconScale = 0.6f;
    eng::Vec2 coinLabel{866, 560};
    float coinLabelScale = 1;
};

struct ResultPanelLayout {
    float backdropScale = 20;
    eng::Vec2 titleBar{368, 560};
    eng::Vec2 scoreBar{398, 420};
    eng::Vec2 highScoreBar{398, 290};
    eng::Vec2 buttonStrip{568, 30};
    float buttonStripScaleY = 1.3f;
    eng::Vec2 title{468, 560};
    eng::Vec2 highScoreCaption{168, 290};
    eng::Vec2 highScoreValue{418, 290};
    eng::Vec2 scoreValue{418, 420};
    eng::Vec2 scoreCaption{228, 420};
    eng::Vec2 buttonGroup{75, 0};
};

class RaceLayer : public eng::Layer {
public:
    // How a circuit describes its opponents and their bodies.
    struct OpponentDesc {
        const char* model;
        float scale;
        eng::Vec2 parking;
        bool anchorAtOrigin;
    };

    // --- members the race's rules name ---
    float speed = 0;                 // degrees per frame
    eng::Model* playerCar = nullptr;
    int trailOffset = 20;            // layout units behind the car
    // Trails that may still follow the car; the lists hold extra references.
    std::vector<std::shared_ptr<MotionStrakBrakes>> brakeStreaks;
    std::vector<std::shared_ptr<MotionStreakAcc>> accStreaks;
    eng::Model* road = nullptr;
    eng::Sprite* pedalImages[2] = {};
    eng::Model* opponents[4] = {};
    eng::Model* ground = nullptr;
    eng::Model* coin = nullptr;
    eng::Model* finishLine = nullptr;
    eng::Sprite* scoreBoard = nullptr;
    eng::Label* lapCounter = nullptr;
    eng::Label* ghostDigits = nullptr;
    eng::Sprite* coinIcon = nullptr;
    eng::Label* coinCountLabel = nullptr;
    eng::Model* carriers[5] = {};    // the player's, then opponents 1-4
    eng::Layer* resultLayer = nullptr;
    eng::Label* resultScoreLabel = nullptr;
    eng::Label* resultHighScoreLabel = nullptr;
    eng::ParticleEmitter* smoke = nullptr;
    eng::ParticleEmitter* crashEmitters[2] = {};
    eng::PhysicsBody* opponentBodies[4] = {};
    float coinVelocity = 0;          // units per frame
    eng::Camera* camera = nullptr;
    eng::Size layoutSize{1136, 640};
    int runState = 0;                // 0 running, 1 paused, 2 game over
    eng::Layer* pauseLayer = nullptr;
    eng::PhysicsWorld* physicsWorld = nullptr;

    void setPhysicsWorld(eng::PhysicsWorld* world) { physicsWorld = world; }
    // Uniform on-screen size despite the layer's unequal scales.
    void rescale(eng::Node* node);

    // The coin's spin, run three times a frame: 2 degrees about x, 4 more in the air.
    void rotateCoin(eng::Node* node);

    // Trails behind the car, and the end of a brake mark's 0.5 s of following.
    void spawnBrakes();
    void spawnAcc();
    void removeStreak(eng::Node* node);
    // Moves the following trails and the smoke behind the car: `rz` is the car's
    // 2D angle from the previous frame, so (sin rz, cos rz) points backwards.
    void moveTrails(float rz);

    // The screen halves: the first touch of each set counts.
    void onTouchesBegan(const std::vector<eng::Touch>& touches) override;
    void onTouchesMoved(const std::vector<eng::Touch>& touches) override;
    void onTouchesEnded(const std::vector<eng::Touch>& touches) override;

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
    // Banks the coins counted so far unless the game-over step has: leaving
    // the race, going to the background or quitting keeps them.
    void saveProgress() override;

    void onEnter() override;
    void onExit() override;
    void writeState(eng::JsonWriter& out) const override;

    // The field of view for a window: 60 degrees, except exactly 2048 or 1024
    // points wide, where it follows the larger of the layout scales.
    static float fieldOfView(eng::Size winPoints);

protected:
    // A new race of the same circuit.
    virtual std::shared_ptr<eng::Scene> newRace() const = 0;
    // Which half of the window a touch is on: -1 left, 1 right, 0 the middle line.
    static int screenHalf(const eng::Touch& touch);
    // The sounds of the pedals (a circuit may have none for the throttle).
    virtual const char* throttleSound() const { return "res/accSoundNew.mp3"; }
    // The line written when Back is released (none on some circuits).
    virtual const char* pauseLogLine() const { return nullptr; }
    // Contact-begin on the scene's physics world; true lets the bodies collide.
    // A touch of the player and an active opponent starts the crash, once.
    virtual bool onContactBegin(eng::PhysicsContact& contact);
    // The crash's sparks from both cars, then the shake.
    void crashWith(int opponent);
    // Where the result panel comes in, and the layer's x behind it.
    virtual eng::Vec2 resultPanelPosition() const;
    virtual float gameOverLayerX() const { return 300; }

    // --- set-up pieces ---
    void fitLayout(eng::Vec2 layerPosition);
    eng::Layer* makePanelLayer();
    void fillPausePanel();
    void fillResultPanel(const ResultPanelLayout& layout);
    eng::Model* addModel(const std::string& model, const std::string& texture, int z);
    eng::Sprite* addSprite(const std::string& file, int z);
    void makeCamera(eng::Vec3 position);
    void makeHud(const RaceHudLayout& layout);  // lap counter, ghost digits, coin count
    void makeCoinIcon(const RaceHudLayout& layout);
    // Opponents at their parking places, and body carriers with their boxes.
    void makeOpponent(int index, const OpponentDesc& desc);
    struct BodyDesc {
        eng::PhysicsMaterial material;
        uint32_t collision;
        bool dynamic;
        float extraWidth = 10, extraHeight = 30;
    };
    // Puts a body on carrier `index`, sized from the model it stands for.
    eng::Size attachBody(int index, const std::string& carrierModel, const eng::Model& standsFor, const BodyDesc& body,
                         bool anchorAtOrigin);
    void listenForContacts() { contactsWanted_ = true; }
    // Pieces of the per-frame step.
    void copyCarriers();  // each car's placement onto its body carrier
    // Bounce and pick-up of a coin; `chimed` is its once-a-lap sound flag.
    void stepCoin(eng::Model* coinModel, float& velocity, int& chimed);
    // One lap more: score and bank, and the HUD labels that show them.
    void countLap();
    void activateOpponents();  // switches opponents on by `score`
    // Throttle, brake or drift back to the cruising speed, then on along the ring.
    // `rise` is added under throttle, `coastDown` taken off above cruising speed.
    void stepSpeed(float& angle, float rise, float coastDown);
    void placeOnRing(eng::Node* node, float angle, eng::Vec2 centre, float radiusX, float radiusY);
    void playClick();

private:
    bool crashStarted_ = false;  // one crash, one game over per race
    int contactListener_ = 0;
    bool contactsWanted_ = false;
};
