// What sets one circuit apart from another: every number its race builds from,
// in one description per circuit. The race core (RaceLayer) builds a race from
// it; the asset generator shapes each road under the rings described here; the
// preview and the model viewer place the models as the races do.
//
// Units: layout units (the 1136 x 640 space, x right, y up, height towards the
// viewer), degrees, frames for race motion. A "height" is a z position.
//
// The heights convention (every circuit, every car):
// - A car model's origin is the point its wheels touch: model y = 0 is the
//   road under it, whatever the car's scale. A car at height h stands on h.
// - Every circuit's road surface lies at world height -1, wherever its road
//   node stands: one unit under height 0, where the finish lines lie and
//   where the lowest cars drive (the base circuit's opponents, all of the
//   water circuit). A car at height 30 (the player's everywhere but on the
//   water, and the opponents of the snow, desert and green circuits) runs 31
//   above that road, at the coins' resting height, and is drawn whole over
//   it; seen from the slanted camera it stands a little off its lane towards
//   the picture's edges (up to about 25 units at the base ring's far left).
// - Brake marks and acceleration trails ride at the height of the car that
//   leaves them. The ground and the water lie below the road.
// The road can not follow the cars up to 30: the finish lines stand at height
// 0 on every circuit, the coins rest at 30 with their lower rim at 20, and on
// the base circuit the player's ring (cars at 30) crosses the opponents' ring
// (cars at 0), so one surface has to carry both.
#pragma once

#include "engine/math.h"

#include <array>
#include <cmath>
#include <vector>

// The world height of every circuit's road surface (see above).
constexpr float kRoadSurface = -1;

// A model (or image) as a race places it.
struct Placement {
    const char* model = nullptr;
    const char* texture = nullptr;
    eng::Vec2 position{0, 0};
    float height = 0;
    eng::Vec3 scale{1, 1, 1};  // "scale 4 horizontally and vertically" leaves z at 1
    int z = 0;                 // local z-order on the race layer
    float globalZ = 0;         // scene-wide draw order; below 0 is a backdrop
};

// A ring the cars run by angle: angle 0 at the top, growing clockwise.
struct Ring {
    eng::Vec2 centre{0, 0};
    float radiusX = 0, radiusY = 0;  // equal for a circle; the desert opponents run an oval

    // Where a car at `angle` stands, computed in double precision.
    eng::Vec2 at(double angle) const {
        double rad = angle * M_PI / 180.0;
        return {float(centre.x + radiusX * std::sin(rad)), float(centre.y + radiusY * std::cos(rad))};
    }
};

// Density, restitution, friction of a physics body.
struct Material {
    float density = 0.1f, restitution = 0.5f, friction = 0.5f;  // the physics world's default
};

// A car's crash body: a box of the car's bounding box grown by `padding`.
struct Body {
    Material material{};
    eng::Vec2 padding{10, 30};
};

// Whose state a race reads: the shared globals (a, b..e, slow, fast), which
// carry over from race to race, or members of the circuit's own layer, which
// start afresh with every race.
enum class StateSource { Shared, Own };

// Crossing traffic: a car shuttling along a straight for ever.
struct Shuttle {
    eng::Vec2 start{0, 0}, rightEnd{0, 0}, leftEnd{0, 0};
    float seconds = 0;  // per move
};

struct OpponentCar {
    const char* model = nullptr;
    float scale = 20;
    eng::Vec2 parking{0, 0};  // where it waits out of sight until it joins
    float height = 0;
    bool anchorAtOrigin = false;
    eng::Vec3 rotation{0, 0, 0};  // at set-up
    // On a ring: which of the opponents' rings, the degrees added to its
    // angle every frame, and whether they are added as a float (else the sum
    // is taken in double precision and stored as a float).
    int ring = 0;
    double rate = 0;
    bool singlePrecision = false;
    StateSource angle = StateSource::Shared;
    // Or crossing traffic (ring -1).
    Shuttle shuttle{};
    Body body{};
};

struct PlayerCar {
    Ring ring{};
    StateSource angle = StateSource::Shared;
    float scale = 20;
    float height = 30;
    bool anchorAtOrigin = false;
    int zOrder = 5;             // after set-up
    eng::Vec2 start{568, 320};  // where set-up puts it
    bool movedAtEnd = false;    // set-up ends by moving it to `end`
    eng::Vec2 end{0, 0};
    Body body{};
    bool carrierAnchorAtOrigin = false;
};

// The speed under throttle rises by the car's speedFactor or its brakeFactor;
// coasting above the cruising speed takes off half its brakeFactor or all of it.
enum class SpeedRise { SpeedFactor, BrakeFactor };
enum class CoastDown { HalfBrakeFactor, BrakeFactor };

// Which half a touch is on. LeftRightMiddle: left or right of the middle line,
// which belongs to neither, and no touch counts once the race is over.
// BrakeOrThrottle: left of the middle while the race is on brakes, every
// other touch is the throttle.
enum class Halves { LeftRightMiddle, BrakeOrThrottle };

// When the trails and the smoke follow the car in the step: after the car has
// moved but before it turns; after it has moved and turned; or before either.
enum class TrailsFollow { MovedNotTurned, MovedAndTurned, BeforeMoving };

struct PedalHint {
    eng::Vec2 position{0, 0};
    float scale = 1;
    float rotation = 0;
};

struct Pedals {
    Halves halves = Halves::BrakeOrThrottle;
    StateSource flags = StateSource::Shared;  // slow / fast, or the layer's own brake and throttle flags
    const char* throttleSound = nullptr;      // none on most circuits
    bool trails = true;                       // brake marks and acceleration trails
    bool smoke = true;
    TrailsFollow follow = TrailsFollow::MovedAndTurned;
    // Distance behind the car of brake marks and smoke, by carSelected 0..4,
    // then for any other value.
    std::array<int, 6> trailOffsets{};
    bool brakeReleaseHidesSmoke = false;
    bool brakeReleaseDropsAccTrails = false;  // leaves them where they are
    PedalHint hints[2];
};

// Where the HUD's nodes stand (skews in degrees).
struct HudLayout {
    eng::Vec2 scoreBoard{228, 330};
    float scoreBoardSkewX = 0;
    eng::Vec2 lapCounter{218, 330};
    float lapCounterSkewX = 0;
    float ghostSkewX = 0;
    eng::Vec2 coinIcon{836, 560};
    float coinIconScale = 0.6f;
    eng::Vec2 coinLabel{866, 560};
    float coinLabelScale = 1;
};

// The result panel's nodes, in the panel's space.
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

// What the game-over step does with the layer and where the panel comes in:
// by the window's width (-30 at exactly 2048 points, -160 at 1024, -130
// otherwise, all at y 10), or at one place.
enum class PanelRule { ByWindowWidth, Fixed };
struct GameOver {
    bool movesLayer = false;
    float layerX = 0;
    PanelRule panel = PanelRule::Fixed;
    eng::Vec2 panelAt{0, 0};
};

// Scenery with no part in the race: trees, rocks.
struct Prop {
    const char* model = nullptr;
    const char* texture = nullptr;
    eng::Vec3 rotation{90, 0, 0};
    float scale = 20;
    eng::Vec2 position{0, 0};
    int z = 1;
};

// An image lying flat in the scene (the water circuit's island shadow).
struct Decal {
    const char* image = nullptr;
    eng::Vec2 position{0, 0};
    float height = 0;
    float scaleX = 1;
    int z = 0;
    float globalZ = 0;
};

// The line written while set-up builds the bodies: opponent 2's bounding box,
// or the chosen car.
enum class SetUpLog { OpponentTwoBox, CarSelected };

struct Circuit {
    int track = 0;                       // 1..5
    const char* raceClass = nullptr;     // "Level1".."Level5"
    const char* name = nullptr;          // what the player calls it: its plate, the board of scores
    const char* analyticsEvent = nullptr;
    bool physics = true;                 // crashes from body contacts (else the circuit tests distances)
    eng::Vec2 layerPosition{0, 0};

    Placement road{};
    Placement carousel{};                // the track selection's model and texture
    Placement ground{};                  // ground, or water
    Decal shadow{};                      // image nullptr: none
    eng::Vec3 cameraOffset{0, 0, 0};     // from the road's position and height
    // The playfield the camera must show whole: rings, coins, finish lines,
    // HUD and pedal hints, in layout units of the race layer.
    eng::Rect framing{};

    PlayerCar player{};
    std::vector<Ring> opponentRings;     // none for crossing traffic
    std::array<OpponentCar, 4> opponents{};
    bool opponentsHiddenUntilActive = false;
    const char* carrierModel = "res/bluecar.c3b";  // the hidden models carrying the bodies

    SpeedRise rise = SpeedRise::BrakeFactor;
    CoastDown coast = CoastDown::BrakeFactor;
    Pedals pedals{};

    std::vector<eng::Vec3> coins;        // the lap coin, then the half-lap coin
    std::vector<eng::Vec2> finishLines;

    HudLayout hud{};
    ResultPanelLayout resultPanel{};
    GameOver gameOver{};

    SetUpLog setUpLog = SetUpLog::CarSelected;
    const char* pauseLogLine = nullptr;  // written when Back is released

    const char* weather = nullptr;       // a particle file falling over the whole scene
    eng::Vec2 weatherAt{568, 320};
    std::vector<Prop> props;
    bool propsAfterFinishLines = false;  // else with the ground, near the end of set-up
};

constexpr int kCircuitCount = 5;
// Track 1 (the base circuit) to 5; asserts on any other number.
const Circuit& circuitOf(int track);
