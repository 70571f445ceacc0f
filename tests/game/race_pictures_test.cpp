// What a player sees of each circuit's race, from headless screenshots: the
// whole playfield framed at several window sizes, and every car drawn on its
// road. One row per circuit, with the tests' own numbers.
#include "race_runs.h"

#include "engine/assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace race_runs;

namespace {

struct RingPath {
    double cx, cy, rx, ry;
};
struct Spot {
    double x, y, radius;
};
struct Place {
    double x, y, z;
};
// A car by the node the state dump names and the hue of its body colour
// (degrees); its scale sets how big it is drawn.
struct Car {
    const char* node;
    double hue;
    double scale;
};

struct CircuitPictures {
    const char* name;
    Track track;
    // Framing: every point of these rings on road (except under the spots,
    // tree crowns or rocks), the coins (gold, at rest), the finish lines and
    // the outer edges of the pedal hints and of the coin count in view.
    std::vector<RingPath> rings;
    std::vector<Spot> hidden;
    std::vector<Place> coins;
    std::vector<Place> inView;
    // The middles of the score board and of both pedal hints: no scenery
    // (tree crowns are green) may stand over them.
    std::vector<Place> hud;
    // Cars: a run with every opponent brought on at frame 1, placed by the
    // arguments so that no two cars meet, shot at two frames far enough apart
    // for each car to have left the place it had.
    std::vector<std::string> carArgs;
    long long frames[2];
    std::vector<Car> cars;
    std::string carScript = "";  // more lines for that run
};

void PrintTo(const CircuitPictures& c, std::ostream* os) { *os << c.name; }

const CircuitPictures kRows[] = {
    {"base",
     kBase,
     {{310, 320, 190, 190}, {560, 310, 190, 190}},
     {{568, 120, 50}},
     {{248, 515, 30}},
     {{248, 520, 0}, {-65, 100, 0}, {-65, 38, 0}, {970, 120, 0}, {866, 580, 0}, {806, 580, 0}},
     {{228, 330, 0}, {0, 100, 0}, {870, 120, 0}},
     {"--set", "a=200", "--set", "b=30", "--set", "c=90", "--set", "d=120", "--set", "e=270"},
     {2, 32},
     {{"playerCar", 48, 20}, {"opponent1", 213, 18}, {"opponent2", 120, 16}, {"opponent3", 48, 22},
      {"opponent4", 0, 18}}},
    {"snow",
     kSnow,
     {{380, 320, 190, 190}, {760, 330, 190, 190}},
     {},
     {{358, 515, 30}},
     {{368, 505, 0}, {130, 70, 0}, {180, 22, 0}, {1075, 100, 0}, {1000, 28, 0}, {1056, 585, 0}, {996, 560, 0}},
     {{418, 330, 0}, {180, 70, 0}, {1000, 100, 0}},
     {"--set", "a=200", "--set", "b=120", "--set", "c=170", "--set", "d=220", "--set", "e=300"},
     {2, 32},
     {{"playerCar", 48, 20}, {"opponent1", 333, 20}, {"opponent2", 0, 20}, {"opponent3", 213, 20},
      {"opponent4", 120, 17}}},
    // The crossing cars come in from the left: shot once all are on the
    // screen, the player's car held back on the brake so that none meets it.
    {"water",
     kWater,
     {{580, 320, 235, 235}},
     {},
     {{568, 550, 30}},
     {{568, 530, 0}, {55, 100, 0}, {120, 38, 0}, {1080, 120, 0}, {980, 24, 0}, {1086, 610, 0}, {1031, 590, 0}},
     {{148, 470, 0}, {120, 100, 0}, {980, 120, 0}},
     {},
     {50, 85},
     {{"playerCar", 48, 20}, {"opponent1", 213, 18}, {"opponent2", 175, 18}, {"opponent3", 0, 18},
      {"opponent4", 333, 18}},
     line(1, "down " + kLeft)},
    // The player's and opponent 1's angles start at 0 in every race.
    {"desert",
     kDesert,
     {{450, 320, 240, 240}, {690, 315, 140, 150}},
     {},
     {{418, 540, 30}, {418, 100, 30}},
     {{418, 540, 0}, {418, 100, 0}, {75, 100, 0}, {75, 38, 0}, {1040, 120, 0}, {1036, 602, 0}, {976, 602, 0}},
     {{348, 330, 0}, {150, 100, 0}, {940, 120, 0}},
     {"--set", "c=120", "--set", "d=200", "--set", "e=270"},
     {2, 32},
     {{"playerCar", 48, 20}, {"opponent1", 213, 22}, {"opponent2", 0, 22}, {"opponent3", 175, 22},
      {"opponent4", 213, 22}}},
    {"green",
     kGreen,
     {{530, 320, 225, 225}, {765, 315, 160, 160}, {290, 323, 160, 160}},
     {{150, 295, 60}},  // tree 7 stands on the left ring
     {{528, 535, 30}, {528, 100, 30}},
     {{538, 520, 0}, {538, 100, 0}, {55, 90, 0}, {55, 28, 0}, {1050, 120, 0}, {1046, 630, 0}, {936, 630, 0}},
     {{88, 330, 0}, {130, 90, 0}, {950, 120, 0}},
     // Opponent 1 starts under the right pedal hint, opponent 2 under the lap
     // counter: cars are drawn over the HUD.
     {"--set", "a=200", "--set", "b=123", "--set", "c=268", "--set", "d=200", "--set", "e=20"},
     {2, 32},
     {{"playerCar", 48, 20}, {"opponent1", 213, 22}, {"opponent2", 0, 22}, {"opponent3", 175, 22},
      {"opponent4", 213, 22}}},
};

using testing_game::projectToWindow;

bool grass(testing_game::Pixel p) { return p.g > p.r + 25 && p.g > p.b + 25; }

// A strong colour within 14 degrees of `hue`.
bool ofHue(testing_game::Pixel p, double hue) {
    int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    if (hi < 77 || hi - lo < 0.45 * hi) return false;
    double d = hi - lo, h;
    if (hi == p.r) h = 60 * std::fmod((p.g - p.b) / d + 6, 6.0);
    else if (hi == p.g) h = 60 * ((p.b - p.r) / d + 2);
    else h = 60 * ((p.r - p.g) / d + 4);
    double off = std::fabs(h - hue);
    return std::min(off, 360 - off) < 14;
}

// Pixels of `hue` in the disc of radius r around (x, y).
int countHue(const testing_game::Png& png, double x, double y, double r, double hue) {
    int n = 0;
    for (int py = int(y - r); py <= int(y + r); ++py)
        for (int px = int(x - r); px <= int(x + r); ++px) {
            if (px < 0 || py < 0 || px >= png.width || py >= png.height) continue;
            if ((px - x) * (px - x) + (py - y) * (py - y) > r * r) continue;
            n += ofHue(png.at(px, py), hue);
        }
    return n;
}

class RacePictures : public testing::TestWithParam<CircuitPictures> {};

}  // namespace

TEST_P(RacePictures, FrameTheWholePlayfieldAtEveryWindowSize) {
    const CircuitPictures& circuit = GetParam();
    struct Size {
        int w, h;
    };
    // The default view keeps the layout's shape (the picture is that part of
    // the window); --stretch fills the window with the layer's two scales, as
    // a phone does.
    for (bool stretch : {false, true})
    for (Size window : {Size{1136, 640}, Size{800, 480}, Size{2560, 1080}, Size{1024, 768}}) {
        std::string dim = std::to_string(window.w) + "x" + std::to_string(window.h);
        SCOPED_TRACE(dim + (stretch ? " stretched" : ""));
        std::vector<std::string> args = {"--headless", "--start", circuit.track.start, "--size", dim, "--frames", "3"};
        if (stretch) args.push_back("--stretch");
        auto r = testing_game::runGame(args, "2 shot @/race.png\n2 state @/race.json\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto view = testing_game::fittedView(window.w, window.h);
        const Size size = stretch ? window : Size{view.width, view.height};
        auto png = testing_game::readPng(r.path("race.png"));
        ASSERT_EQ(png.width, size.w);
        ASSERT_EQ(png.height, size.h);
        json state = r.state("race.json");
        const json& vp = state["layer"]["cameraViewProjection"];
        ASSERT_EQ(vp.size(), 16u);
        auto inPicture = [&](double px, double py) { return px >= 0 && px < size.w && py >= 0 && py < size.h; };
        double px, py;
        for (const RingPath& ring : circuit.rings) {
            for (int deg = 0; deg < 360; deg += 15) {
                double t = deg * M_PI / 180;
                double x = ring.cx + ring.rx * std::sin(t), y = ring.cy + ring.ry * std::cos(t);
                ASSERT_TRUE(projectToWindow(vp, x, y, -1, size.w, size.h, px, py));
                EXPECT_TRUE(inPicture(px, py)) << "ring point " << deg;
                bool underSomething = false;
                for (const Spot& s : circuit.hidden) underSomething |= std::hypot(x - s.x, y - s.y) < s.radius;
                if (!underSomething) {
                    EXPECT_FALSE(grass(png.at(int(px), int(py)))) << "ring point " << deg << " is grass";
                }
            }
        }
        for (const Place& coin : circuit.coins) {
            ASSERT_TRUE(projectToWindow(vp, coin.x, coin.y, coin.z, size.w, size.h, px, py));
            ASSERT_TRUE(inPicture(px, py)) << "coin at " << coin.x << ", " << coin.y;
            auto p = png.at(int(px), int(py));
            EXPECT_TRUE(p.r > 150 && p.g > 100 && p.b < 110) << "coin pixel " << p.r << "," << p.g << "," << p.b;
        }
        for (const Place& at : circuit.inView) {
            ASSERT_TRUE(projectToWindow(vp, at.x, at.y, at.z, size.w, size.h, px, py));
            EXPECT_TRUE(inPicture(px, py)) << "(" << at.x << ", " << at.y << ")";
        }
        for (const Place& at : circuit.hud) {
            ASSERT_TRUE(projectToWindow(vp, at.x, at.y, at.z, size.w, size.h, px, py));
            EXPECT_FALSE(grass(png.at(int(px), int(py)))) << "HUD at (" << at.x << ", " << at.y << ") under scenery";
        }
    }
}

// Each car is drawn where the race puts it, at two window sizes: around its
// projected place the picture shows its body colour, far more of it than the
// same place shows once the car has driven on (so the road's own marks and
// kerbs do not count). A car under its road shows none.
TEST_P(RacePictures, EveryCarIsDrawnOnItsRoad) {
    const CircuitPictures& circuit = GetParam();
    for (auto [windowW, windowH] : {std::pair{1136, 640}, std::pair{800, 480}}) {
        std::string dim = std::to_string(windowW) + "x" + std::to_string(windowH);
        SCOPED_TRACE(dim);
        std::string script = circuit.carScript;
        for (int k = 1; k <= 4; ++k) script += line(1, "set var" + std::to_string(k) + "=1");
        for (int i = 0; i < 2; ++i) {
            std::string n = std::to_string(i);
            script += line(circuit.frames[i], "shot @/cars" + n + ".png") + line(circuit.frames[i], "state @/cars" + n + ".json");
        }
        std::vector<std::string> args = {"--headless", "--start", circuit.track.start, "--size", dim, "--frames",
                                          std::to_string(circuit.frames[1] + 1)};
        args.insert(args.end(), circuit.carArgs.begin(), circuit.carArgs.end());
        auto r = testing_game::runGame(args, script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        testing_game::Png shots[2] = {testing_game::readPng(r.path("cars0.png")),
                                      testing_game::readPng(r.path("cars1.png"))};
        json states[2] = {r.state("cars0.json"), r.state("cars1.json")};
        // The picture is the view: the window's largest rectangle of the layout's shape.
        const int w = shots[0].width, h = shots[0].height;
        ASSERT_TRUE(states[0]["globals"]["gameOverValue"] == false && states[1]["layer"]["runState"] == 0)
            << "the cars must not meet in this run";
        for (const Car& car : circuit.cars) {
            for (int i = 0; i < 2; ++i) {
                const json& layer = states[i]["layer"];
                const json& node = layer["nodes"][car.node];
                ASSERT_TRUE(node["visible"].get<bool>()) << car.node;
                double x = node["position"][0], y = node["position"][1], z = node["position"][2];
                // The middle of the body, and how far its ends reach on the picture.
                double px, py, ex, ey;
                ASSERT_TRUE(projectToWindow(layer["cameraViewProjection"], x, y, z + 0.5 * car.scale, w, h, px, py));
                ASSERT_TRUE(projectToWindow(layer["cameraViewProjection"], x + 1.3 * car.scale, y, z + 0.5 * car.scale, w, h, ex, ey));
                // The player's ring covers the ground round its body: only the body counts.
                double radius = std::hypot(ex - px, ey - py) * (std::string(car.node) == "playerCar" ? 0.75 : 1);
                int here = countHue(shots[i], px, py, radius, car.hue);
                int gone = countHue(shots[1 - i], px, py, radius, car.hue);
                int least = int(0.08 * M_PI * radius * radius);
                EXPECT_GE(here - gone, least) << car.node << " at frame " << circuit.frames[i] << ": " << here
                                              << " pixels of its colour, " << gone << " once it has gone";
            }
        }
    }
}

// Whichever of the five cars the player drives, it reads as the player's at a
// glance, even beside an opponent of the same model (the blue car runs on
// most circuits): a bright ring round its wheels, which no opponent has. The
// ring shows between the car's body and a little past its ends, in a cyan
// that neither a car nor the road nor the scenery wears.
TEST_P(RacePictures, ThePlayersCarStandsApartFromEveryOpponent) {
    const CircuitPictures& circuit = GetParam();
    auto ringCyan = [](testing_game::Pixel p) { return p.r < 130 && p.g > 190 && p.b > 210; };
    // Pixels of the ring's cyan between radii r0 and r1 of a car, in car units.
    auto around = [&](const testing_game::Png& png, const json& layer, const json& node, double scale, double r0,
                      double r1) {
        double x = node["position"][0], y = node["position"][1], z = node["position"][2];
        double px, py, ex, ey;
        EXPECT_TRUE(projectToWindow(layer["cameraViewProjection"], x, y, z, png.width, png.height, px, py));
        EXPECT_TRUE(projectToWindow(layer["cameraViewProjection"], x + scale, y, z, png.width, png.height, ex, ey));
        const double unit = std::hypot(ex - px, ey - py);
        int n = 0;
        for (int yy = int(py - r1 * unit); yy <= int(py + r1 * unit); ++yy)
            for (int xx = int(px - r1 * unit); xx <= int(px + r1 * unit); ++xx) {
                if (xx < 0 || yy < 0 || xx >= png.width || yy >= png.height) continue;
                double dist = std::hypot(xx - px, yy - py) / unit;
                if (dist >= r0 && dist <= r1 && ringCyan(png.at(xx, yy))) ++n;
            }
        return n;
    };
    for (int car = 0; car < 5; ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        std::string script = circuit.carScript;
        for (int k = 1; k <= 4; ++k) script += line(1, "set var" + std::to_string(k) + "=1");
        const long long at = circuit.frames[0];
        script += line(at, "shot @/cars.png") + line(at, "state @/cars.json");
        std::vector<std::string> args = {"--headless", "--start", circuit.track.start, "--frames",
                                          std::to_string(at + 1), "--store", "CarChoose=" + std::to_string(car),
                                          "--set", "carSelected=" + std::to_string(car)};
        args.insert(args.end(), circuit.carArgs.begin(), circuit.carArgs.end());
        auto r = testing_game::runGame(args, script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const testing_game::Png png = testing_game::readPng(r.path("cars.png"));
        const json layer = r.state("cars.json")["layer"];
        ASSERT_EQ(layer["nodes"]["playerMarker"]["visible"], true);
        for (const Car& other : circuit.cars) {
            const int ring = around(png, layer, layer["nodes"][other.node], other.scale, 1.3, 2.3);
            if (std::string(other.node) == "playerCar") EXPECT_GE(ring, 60) << "the player's ring";
            else EXPECT_LE(ring, 6) << other.node << " shows a ring's cyan round it";
        }
    }
}

// A player's first race shows its hint until the first throttle, while the
// car cruises round its ring: at every window size of the tests, stretched
// or not, the picture shows the player's whole ring (where the car goes and
// the opponents cross it) and the coins exactly as a race without the hint
// does, and the plates themselves do show.
TEST_P(RacePictures, TheFirstRaceHintLeavesTheRaceInSight) {
    namespace fs = std::filesystem;
    const CircuitPictures& circuit = GetParam();
    const RingPath& ring = circuit.rings.front();  // the player's
    for (bool stretch : {false, true})
        for (auto [windowW, windowH] : {std::pair{1136, 640}, std::pair{800, 480}, std::pair{2560, 1080}, std::pair{1024, 768}}) {
            const std::string dim = std::to_string(windowW) + "x" + std::to_string(windowH);
            SCOPED_TRACE(dim + (stretch ? " stretched" : ""));
            std::vector<std::string> args = {"--headless", "--start", circuit.track.start, "--size", dim, "--frames", "3"};
            if (stretch) args.push_back("--stretch");
            const std::string script = "2 shot @/race.png\n2 state @/race.json\n";
            auto hinted = testing_game::runGame(args, script);
            std::string seen = testing_game::freshDir("hint-seen");
            fs::create_directories(seen + "/data");
            std::ofstream(seen + "/data/settings.txt") << "firstRaceHintSeen 1\n";
            auto plain = testing_game::runGame(args, script, seen);
            ASSERT_EQ(hinted.exitCode, 0) << hinted.err;
            ASSERT_EQ(plain.exitCode, 0) << plain.err;
            const testing_game::Png withHint = testing_game::readPng(hinted.path("race.png"));
            const testing_game::Png without = testing_game::readPng(plain.path("race.png"));
            const json state = hinted.state("race.json");
            const json& vp = state["layer"]["cameraViewProjection"];
            const json& plates = state["layer"]["hintPlates"];
            ASSERT_EQ(plates.size(), 3u);
            ASSERT_EQ(plain.state("race.json")["layer"]["hintPlates"].size(), 0u);
            auto same = [&](double px, double py) {
                testing_game::Pixel p = withHint.at(int(px), int(py)), q = without.at(int(px), int(py));
                return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 12;
            };
            // The plates show: their middles are darker than without them.
            for (const json& plate : plates) {
                double x = plate[0].get<double>() + plate[2].get<double>() / 2, y = plate[1].get<double>() + plate[3].get<double>() / 2;
                EXPECT_FALSE(same(x * withHint.width / 1136, (640 - y) * withHint.height / 640)) << "a plate at " << x << ", " << y;
            }
            const double carZ = state["layer"]["nodes"]["playerCar"]["position"][2];
            const double scale = circuit.cars.front().scale;
            int covered = 0, looked = 0;
            auto look = [&](double x, double y, double z, const std::string& what) {
                double px, py;
                if (!projectToWindow(vp, x, y, z, withHint.width, withHint.height, px, py)) return;
                if (px < 0 || py < 0 || px >= withHint.width || py >= withHint.height) return;
                ++looked;
                if (!same(px, py)) {
                    ++covered;
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ", " << z << ") is covered";
                }
            };
            for (int deg = 0; deg < 360; deg += 5) {
                const double t = deg * M_PI / 180;
                for (double off : {-0.8 * scale, 0.0, 0.8 * scale})
                    for (double z : {-1.0, carZ, carZ + 0.8 * scale})
                        look(ring.cx + (ring.rx + off) * std::sin(t), ring.cy + (ring.ry + off) * std::cos(t), z,
                             "the player's ring at " + std::to_string(deg) + " degrees");
            }
            for (const Place& coin : circuit.coins) look(coin.x, coin.y, coin.z, "a coin");
            EXPECT_GT(looked, 500);
            if (covered > 0) return;  // one window's failures are enough to read
        }
}

INSTANTIATE_TEST_SUITE_P(Circuits, RacePictures, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<CircuitPictures>& instance) { return std::string(instance.param.name); });

// The water circuit's shadow darkens the water it lies on in its own deep
// blue: the water under its soft edge (the island hides the rest) is darker than
// the open water around, and still water-coloured, not washed out.
TEST(WaterShadow, DarkensTheWaterUnderIt) {
    auto r = testing_game::runGame({"--headless", "--start", "race3", "--frames", "31"},
                                   line(30, "shot @/view.png") + line(30, "state @/view.json"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const testing_game::Png view = testing_game::readPng(r.path("view.png"));
    const json camera = r.state("view.json")["layer"]["cameraViewProjection"];
    std::ifstream f(std::string(LAPTAP_ASSET_DIR) + "/res/shadow.png", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    eng::ImageRgba shadow;
    std::string error;
    ASSERT_TRUE(eng::Assets::decodeImage(bytes, shadow, error)) << error;
    // The shadow stands at (568, 270) at height -10, 1.05 times as wide as its
    // image; the island hides its middle, its soft edge lies on the water.
    const double left = 568 - shadow.width * 1.05 / 2, top = 270 + shadow.height / 2.0;
    double under = 0, open = 0;
    int nUnder = 0, nOpen = 0;
    for (int v = 0; v < shadow.height; v += 6)
        for (int u = 0; u < shadow.width; u += 6) {
            double px, py;
            if (!projectToWindow(camera, left + u * 1.05, top - v, -10, view.width, view.height, px, py)) continue;
            if (px < 0 || py < 0 || px >= view.width || py >= view.height) continue;
            const auto pixel = view.at(int(px), int(py));
            if (!(pixel.b > 100 && pixel.b * 100 > pixel.g * 135 && pixel.g > pixel.r)) continue;  // water: deep blue
            const int alpha = shadow.pixels[(size_t(v) * size_t(shadow.width) + size_t(u)) * 4 + 3];
            const double brightness = pixel.r + pixel.g + pixel.b;
            if (alpha >= 30) {
                under += brightness;
                ++nUnder;
            } else if (alpha == 0) {
                open += brightness;
                ++nOpen;
            }
        }
    ASSERT_GE(nUnder, 20) << "water seen under the shadow";
    ASSERT_GE(nOpen, 100);
    EXPECT_LT(under / nUnder, 0.92 * open / nOpen) << "under the shadow " << under / nUnder << ", open water "
                                                  << open / nOpen;
}
