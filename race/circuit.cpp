/*
 * Builds the constant description of each of the five circuits and hands it out by track number.
 * Each builder assigns fields on top of the header's member defaults, so a field left out here
 * still has a value. The base circuit starts from those defaults directly; the other four start
 * from variant(), and desert and green add twoCoins() in between. A later assignment wins, so a
 * change in a shared step reaches only the circuits that do not set that field again. circuitOf()
 * runs all the builders on its first call and afterwards returns references into the same array.
 */
#include "circuit.h"

#include "app/layout.h"

#include <array>
#include <cassert>

namespace {

// Restitution 1 and friction 0, against defaults of 0.5 for both. Only the base circuit uses it.
const Material kBouncy{0.1f, 1, 0};

// Fills in what a ring car needs; the Shared angle, the set-up rotation and the {10, 30} body
// padding keep their defaults unless a circuit sets them afterwards. The rate is in degrees a
// frame, so 1.2 takes 360 / 1.2 = 300 frames for a lap.
OpponentCar onRing(const char* model, float scale, eng::Vec2 parking, float height, double rate, int ring = 0) {
    OpponentCar o;
    o.model = model;
    o.scale = scale;
    o.parking = parking;
    o.height = height;
    o.rate = rate;
    o.ring = ring;
    return o;
}

// The values must stay in the order of Prop's members, as the return fills them by position.
Prop prop(const char* model, const char* texture, eng::Vec3 rotation, float scale, eng::Vec2 position, int z) {
    return {model, texture, rotation, scale, position, z};
}

// The base circuit: two crossing rings, the player's on the left.
Circuit base() {
    Circuit c;
    c.track = 1;
    // raceClass is spelt without a space and analyticsEvent with one, so neither string can stand
    // in for the other.
    c.raceClass = "Level1";
    c.name = "MEADOW";
    c.analyticsEvent = "Level 1";
    c.layerPosition = {100, 0};
    c.road = {"res/road.c3b", "res/texture.png", {568, 320}, -30, {4, 4, 1}, 4};
    c.carousel = {"res/newroad.c3b", "res/texture.png"};
    c.ground = {"res/ground.c3b", "res/groundtexture.png", {393, 320}, -30, {1.4f, 1.6f, 1}, 1};
    // Counted from the road node, this comes to (568 + 100, 320 - 120, -30 + 400) = (668, 200,
    // 370). Moving the road's node therefore moves the camera too.
    c.cameraOffset = {100, -120, 400};
    // Both rings and the coin, the HUD at the top, and the pedal hints that
    // reach past the layout's left edge.
    c.framing = {-80, 20, kLayoutSize.width + 160, 610};

    c.player.ring = {{310, 320}, 190, 190};
    c.player.anchorAtOrigin = true;
    c.player.zOrder = 100;
    c.player.movedAtEnd = true;
    c.player.end = {468, 320};
    c.player.body = {kBouncy, {10, 30}};
    c.player.carrierAnchorAtOrigin = true;

    c.opponentRings = {{{560, 310}, 190, 190}};
    c.opponents = {
        onRing("res/bluecar.c3b", 18, {-700, -8778}, 0, 1.2),
        onRing("res/truck2.c3b", 16, {-20020, -921}, 0, 0.7),
        onRing("res/yellowcar.c3b", 22, {-20020, -9210}, 0, 1),
        onRing("res/sportscar1.c3b", 18, {-20020, -9210}, 0, 1.3),
    };
    // Stops at three, so the fourth opponent keeps the default anchor. The bouncy material below
    // goes to the first two only.
    for (int k = 0; k < 3; ++k) c.opponents[size_t(k)].anchorAtOrigin = true;
    c.opponents[0].body.material = kBouncy;
    c.opponents[1].body.material = kBouncy;
    c.carrierModel = "res/bluecar.c3b";

    // With the first car, throttle adds its speedFactor of 0.04, where the variants add its
    // brakeFactor of 0.02. Coasting takes off half of 0.02, so 0.01.
    c.rise = SpeedRise::SpeedFactor;
    c.coast = CoastDown::HalfBrakeFactor;
    c.pedals.halves = Halves::LeftRightMiddle;
    c.pedals.throttleSound = "res/accSoundNew.mp3";
    c.pedals.follow = TrailsFollow::MovedNotTurned;
    // Indexed by carSelected, with the sixth entry for any other value. The first five equal the
    // trailOffset column of the car table, and nothing keeps the two in step.
    c.pedals.trailOffsets = {20, 20, 40, 40, 40, 20};
    c.pedals.hints[0] = {{0, 100}, 1.3f, 0};
    c.pedals.hints[1] = {{870, 120}, 2, 3};

    c.coins = {{248, 515, 0}};
    c.finishLines = {{248, 520}};
    // The panel position stays empty because ByWindowWidth picks the place itself.
    c.gameOver = {true, 300, PanelRule::ByWindowWidth, {}};
    c.setUpLog = SetUpLog::OpponentTwoBox;
    c.pauseLogLine = "yoooooooooooooo";
    const char* t = "res/newtree.c3b";
    c.props = {
        prop(t, "res/tree.png", {90, 0, 0}, 20, {568, 320}, 1), prop(t, "res/tree.png", {70, 0, 0}, 15, {818, 380}, 1),
        prop(t, "res/tree.png", {90, 0, 0}, 12, {448, 570}, 1), prop(t, "res/tree.png", {90, 0, 0}, 18, {568, 120}, 1),
        prop(t, "res/tree.png", {90, 0, 0}, 18, {-22, 470}, 1),
    };
    return c;
}

// What the four variants share and the base circuit does not.
Circuit variant(int track) {
    Circuit c;
    c.track = track;
    // Of the values below, only carrierModel and backdropScale differ from the header's defaults.
    // The others restate them, so changing such a default alone moves the base circuit at most,
    // not the variants.
    c.layerPosition = {0, 0};
    c.rise = SpeedRise::BrakeFactor;
    c.coast = CoastDown::BrakeFactor;
    c.pedals.halves = Halves::BrakeOrThrottle;
    c.carrierModel = "res/sportscar1.c3b";
    c.player.body.material = {};
    c.setUpLog = SetUpLog::CarSelected;
    c.resultPanel.backdropScale = 15;
    return c;
}

// Snow: two rings touching near (570, 325), falling snow, snowy trees.
Circuit snow() {
    Circuit c = variant(2);
    c.raceClass = "Level2";
    c.name = "SNOWFALL";
    c.analyticsEvent = "Level 2";
    c.road = {"res/road2.c3b", "res/snow.png", {568, 320}, 0, eng::Vec3(0.1f), 4};
    c.carousel = {"res/road2.c3b", "res/texture2.png"};
    c.ground = {"res/ground.c3b", "res/snowtexture.jpg", {568, 320}, 0, eng::Vec3(1.5f), 1};
    c.cameraOffset = {0, -120, 500};
    c.framing = {125, 0, 995, 600};

    c.player.ring = {{380, 320}, 190, 190};
    // The rings meet without crossing: the player's reaches x = 380 + 190 = 570 and this one
    // begins at 760 - 190 = 570. A larger radius or closer centres would make them overlap.
    c.opponentRings = {{{760, 330}, 190, 190}};
    c.opponents = {
        onRing("res/pinkcar.c3b", 20, {-700, -800}, 30, 1.3),
        onRing("res/sportscar1.c3b", 20, {-200, -92}, 30, 1.2),
        onRing("res/bluecar.c3b", 20, {-200, -92}, 30, 1.1),
        onRing("res/truck2.c3b", 17, {-200, -92}, 30, 0.7),
    };
    // The truck's crash box grows by 50 each way instead of the default 10 and 30, so it is hit
    // from further off than the other cars.
    c.opponents[3].body.padding = {50, 50};

    c.pedals.follow = TrailsFollow::MovedAndTurned;
    c.pedals.trailOffsets = {30, 30, 50, 50, 50, 30};
    c.pedals.brakeReleaseHidesSmoke = true;
    c.pedals.hints[0] = {{180, 70}, 1, 0};
    c.pedals.hints[1] = {{1000, 100}, 1.5f, 0};

    c.coins = {{358, 515, 0}};
    c.finishLines = {{368, 505}};
    c.hud.scoreBoard = {418, 330};
    c.hud.lapCounter = {418, 330};
    c.hud.ghostSkewX = -5;
    c.hud.coinLabel = {1056, 565};
    c.hud.coinIcon = {1026, 560};
    // No circuit sets highScoreCaption or highScoreValue, so both stay at the default y of 290.
    // Moving highScoreBar off that height means moving them as well.
    ResultPanelLayout& r = c.resultPanel;
    r.titleBar = {398, 560};
    r.scoreBar = {398, 390};
    r.highScoreBar = {398, 290};
    r.scoreCaption = {98, 390};
    r.scoreValue = {418, 395};
    r.buttonGroup = {75, -10};
    c.gameOver = {true, -50, PanelRule::Fixed, {150, 10}};

    c.weather = "res/particles_snow.plist";
    c.weatherAt = {568, 320};
    const char* m = "res/snowytree.c3b";
    const char* tx = "res/snowytree.png";
    c.props = {
        prop(m, tx, {90, 0, 0}, 20, {875, 500}, 1),   prop(m, tx, {90, 0, 0}, 20, {938, 470}, 1),
        prop(m, tx, {90, 0, 0}, 20, {178, 170}, 1),   prop(m, tx, {90, 10, 0}, 20, {178, 500}, 1),
        prop(m, tx, {90, 10, 0}, 20, {208, 470}, 1),  prop(m, tx, {90, -10, 0}, 20, {768, 320}, 1),
        prop(m, tx, {90, -10, 0}, 20, {797, 320}, 1), prop(m, tx, {90, -10, 0}, 20, {823, 300}, 1),
    };
    return c;
}

// Water: an island ring, crossing traffic on a straight, no physics world.
Circuit water() {
    Circuit c = variant(3);
    c.raceClass = "Level3";
    c.name = "LAGOON";
    c.analyticsEvent = "Level 3";
    c.physics = false;
    c.road = {"res/road3.c3b", "res/texture3.png", {568, 320}, 0, eng::Vec3(0.117f), 4};
    c.carousel = {"res/road3.c3b", "res/texture3.png"};
    // The last value is globalZ. Water at -10, then the shadow at -1, then the road at 0 gives the
    // drawing order, and the heights -20 and -10 stack the first two the same way.
    c.ground = {"res/ground.c3b", "res/watertexture.jpg", {568, 320}, -20, eng::Vec3(1.7f), -2, -10};
    c.shadow = {"res/shadow.png", {568, 270}, -10, 1.05f, -1, -1};
    c.cameraOffset = {0, -120, 570};
    c.framing = {35, 0, 1141, 630};

    c.player.ring = {{580, 320}, 235, 235};
    c.player.angle = StateSource::Own;
    c.player.height = 0;
    // Traffic waits at the start of its own straight, as near as x = -60 with the framing
    // beginning at 35, so it is hidden rather than parked far away.
    c.opponentsHiddenUntilActive = true;
    struct Traffic {
        const char* model;
        Shuttle shuttle;
    };
    const Traffic traffic[4] = {
        {"res/bluecar.c3b", {{-60, 320}, {1196, 320}, {-60, 320}, 3}},
        {"res/car1.c3b", {{-70, 320}, {1286, 320}, {-150, 320}, 2}},
        {"res/sportscar1.c3b", {{-170, 320}, {1236, 320}, {-100, 320}, 4}},
        {"res/pinkcar.c3b", {{-250, 320}, {1196, 320}, {-60, 320}, 1.5f}},
    };
    // The time is per move, whatever the distance. The pink car's first leg, -250 to 1196, is 1446
    // units and the way back to -60 is 1256, both in 1.5 seconds, so it opens faster than it
    // returns.
    for (size_t k = 0; k < 4; ++k) {
        OpponentCar& o = c.opponents[k];
        o.model = traffic[k].model;
        o.scale = 18;
        o.parking = traffic[k].shuttle.start;
        o.height = 0;
        o.rotation = {90, 0, -90};
        // Marks the car as traffic. The default of 0 would point at the first opponent ring, and
        // this circuit has none.
        o.ring = -1;
        o.shuttle = traffic[k].shuttle;
    }

    c.pedals.flags = StateSource::Own;
    c.pedals.follow = TrailsFollow::BeforeMoving;
    c.pedals.trailOffsets = {30, 30, 40, 40, 40, 30};
    c.pedals.hints[0] = {{120, 100}, 1.3f, 0};
    c.pedals.hints[1] = {{980, 120}, 2, 0};

    c.coins = {{568, 550, 0}};
    c.finishLines = {{568, 530}};
    c.hud.scoreBoard = {148, 470};
    c.hud.lapCounter = {158, 470};
    c.hud.ghostSkewX = -8;
    c.hud.coinLabel = {1086, 590};
    c.hud.coinLabelScale = 1.1f;
    c.hud.coinIcon = {1066, 590};
    c.hud.coinIconScale = 0.7f;
    ResultPanelLayout& r = c.resultPanel;
    r.titleBar = {408, 580};
    r.scoreBar = {408, 390};
    r.highScoreBar = {408, 290};
    r.buttonStripScaleY = 1.1f;
    r.title = {468, 570};
    r.scoreCaption = {98, 390};
    r.scoreValue = {418, 395};
    r.buttonGroup = {100, 7.5f};
    c.gameOver = {true, 20, PanelRule::Fixed, {50, 0}};
    return c;
}

// What the desert and green circuits share: the half-lap coin, bigger
// opponents, the player's box 5 wider than its car.
Circuit twoCoins(int track) {
    Circuit c = variant(track);
    // The width padding is 5 instead of the default 10, which makes the box narrower than on the
    // other circuits; the second value stays at 30.
    c.player.body.padding = {5, 30};
    ResultPanelLayout& r = c.resultPanel;
    r.titleBar = {368, 590};
    r.scoreBar = {398, 390};
    r.highScoreBar = {398, 290};
    r.buttonStrip = {568, 40};
    r.title = {468, 580};
    r.scoreCaption = {98, 390};
    r.scoreValue = {418, 395};
    r.buttonGroup = {75, 7.5f};
    // The layer stays where it is on both circuits; only the panel is placed.
    c.gameOver = {false, 0, PanelRule::Fixed, {100, 0}};
    return c;
}

// Desert: a big ring, the opponents on an oval, five rocks, the player's and
// opponent 1's angles and the pedal flags of its own.
Circuit desert() {
    Circuit c = twoCoins(4);
    c.raceClass = "Level4";
    c.name = "DUNES";
    c.analyticsEvent = "Level 4";
    // The node's height of 20 also feeds the camera, which ends at 20 + 500 = 520.
    c.road = {"res/road4.c3b", "res/desert.png", {543, 320}, 20, eng::Vec3(0.09f), 4};
    c.carousel = {"res/road4.c3b", "res/texture4.png"};
    c.ground = {"res/ground.c3b", "res/deserttexture.png", {568, 320}, 0, eng::Vec3(1.5f), 1};
    c.cameraOffset = {0, -120, 500};
    c.framing = {70, 0, 1031, 620};

    c.player.ring = {{450, 320}, 240, 240};
    c.player.angle = StateSource::Own;
    c.opponentRings = {{{690, 315}, 140, 150}};
    c.opponents = {
        onRing("res/bluecar.c3b", 22, {-100, -320}, 30, 1),
        onRing("res/sportscar1.c3b", 22, {-468, -320}, 30, 1.2),
        onRing("res/car1.c3b", 22, {-368, -320}, 30, 0.7),
        onRing("res/bluecar.c3b", 22, {-268, -320}, 30, 1.3),
    };
    c.opponents[0].singlePrecision = true;
    // This angle starts afresh with every race, while the other three opponents' angles carry over
    // from the race before.
    c.opponents[0].angle = StateSource::Own;

    c.pedals.flags = StateSource::Own;
    c.pedals.follow = TrailsFollow::BeforeMoving;
    c.pedals.trailOffsets = {30, 30, 40, 40, 40, 30};
    c.pedals.brakeReleaseDropsAccTrails = true;
    c.pedals.hints[0] = {{150, 100}, 1.5f, 0};
    c.pedals.hints[1] = {{940, 120}, 2, 0};

    // The order matters: the lap coin first, near the ring's top at 320 + 240 = 560, then the
    // half-lap coin near its bottom at 80. The finish lines follow the same order.
    c.coins = {{418, 540, 20}, {418, 100, 20}};
    c.finishLines = {{418, 540}, {418, 100}};
    c.hud.scoreBoard = {348, 330};
    c.hud.scoreBoardSkewX = -3;
    c.hud.lapCounter = {358, 330};
    c.hud.lapCounterSkewX = -5;
    c.hud.ghostSkewX = -5;
    c.hud.coinLabel = {1036, 582};
    c.hud.coinIcon = {1006, 585};
    c.resultPanel.buttonStripScaleY = 1.4f;

    const char* tx = "res/rocktexture.jpg";
    c.props = {
        prop("res/rock1.c3b", tx, {90, 0, 0}, 40, {895, 500}, 1), prop("res/rock2.c3b", tx, {90, 0, 0}, 40, {138, 520}, 1),
        prop("res/rock2.c3b", tx, {90, 0, 0}, 30, {748, 60}, 1),  prop("res/rock1.c3b", tx, {90, 0, 0}, 30, {1018, 320}, 1),
        prop("res/rock1.c3b", tx, {90, 0, 0}, 30, {288, 60}, 1),
    };
    c.propsAfterFinishLines = true;
    return c;
}

// Green: a big middle ring crossed by two opponent rings, fifteen trees, no
// trails and no smoke.
Circuit green() {
    Circuit c = twoCoins(5);
    c.raceClass = "Level5";
    c.name = "FOREST";
    c.analyticsEvent = "Level 5";
    c.road = {"res/road5.c3b", "res/texture5.png", {528, 320}, 0, eng::Vec3(0.09f), 4};
    c.carousel = {"res/road5.c3b", "res/texture5.png"};
    c.ground = {"res/ground.c3b", "res/green.jpg", {568, 320}, 0, eng::Vec3(1.5f), 1};
    c.cameraOffset = {0, -120, 550};
    c.framing = {-25, 0, 1141, 650};

    c.player.ring = {{530, 320}, 225, 225};
    // The last argument of onRing below indexes this list, so swapping the rings would swap the
    // cars' sides. On the right ring the rates 1 and 0.7 differ by 0.3 degrees a frame, so the
    // faster car gains a whole lap in 360 / 0.3 = 1200 frames.
    c.opponentRings = {{{765, 315}, 160, 160}, {{290, 323}, 160, 160}};  // right, left
    c.opponents = {
        onRing("res/bluecar.c3b", 22, {-700, -800}, 30, 1, 0),
        onRing("res/sportscar1.c3b", 22, {-200, -921}, 30, 1.2, 1),
        onRing("res/car1.c3b", 22, {-200, -921}, 30, 0.7, 0),
        onRing("res/bluecar.c3b", 22, {-200, -921}, 30, 1.3, 1),
    };
    c.opponents[0].singlePrecision = true;

    // With both off, trailOffsets is left at zeros. Turning either on needs offsets too, or the
    // marks and smoke would get no distance behind the car.
    c.pedals.trails = false;
    c.pedals.smoke = false;
    c.pedals.hints[0] = {{130, 90}, 1.5f, 0};
    c.pedals.hints[1] = {{950, 120}, 2, 0};

    c.coins = {{528, 535, 20}, {528, 100, 20}};
    c.finishLines = {{538, 520}, {538, 100}};
    c.hud.scoreBoard = {88, 330};
    c.hud.scoreBoardSkewX = -8;
    c.hud.lapCounter = {98, 330};
    c.hud.lapCounterSkewX = -8;
    c.hud.ghostSkewX = -8;
    c.hud.coinLabel = {1046, 610};
    c.hud.coinLabelScale = 1.1f;
    c.hud.coinIcon = {1006, 610};
    c.hud.coinIconScale = 0.7f;

    const char* t = "res/newtree.c3b";
    const char* tx = "res/tree.png";
    const struct {
        eng::Vec2 at;
        eng::Vec3 rotation;
    } trees[15] = {
        {{100, 495}, {90, 25, 37}},  {{100, 395}, {90, 25, 37}},  {{900, 490}, {90, 0, 0}},
        {{1000, 390}, {90, 0, 40}},  {{800, 550}, {90, 0, 0}},    {{200, 550}, {90, 0, 0}},
        {{150, 295}, {90, 25, 37}},  {{250, 100}, {90, 0, -20}},  {{400, 50}, {90, 0, -20}},
        {{600, 50}, {90, 0, -20}},   {{700, 100}, {90, 0, -20}},  {{700, 600}, {90, 0, -20}},
        {{600, 600}, {90, 0, -20}},  {{450, 600}, {90, 0, -20}},  {{518, 350}, {90, 0, -20}},
    };
    // Local z 3 places the trees between the ground at 1 and the road at 4.
    for (auto& tr : trees) c.props.push_back(prop(t, tx, tr.rotation, 30, tr.at, 3));
    return c;
}

}  // namespace

const Circuit& circuitOf(int track) {
    // Never destroyed: a race reads its circuit to the last frame (see eng::Director::get).
    static const auto& all = *new std::array<Circuit, kCircuitCount>{base(), snow(), water(), desert(), green()};
    assert(track >= 1 && track <= kCircuitCount && "circuits are numbered 1 to 5");
    // Track 4 reads all[3], the desert. The reference stays valid for the rest of the program, so
    // callers may keep it.
    return all[track - 1];
}
