// The crash as the player sees it: a blast at the crash site that is there
// the frame after the contact and fills a good part of the screen while the
// camera shakes.
#include "run_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using testing_game::Pixel;
using testing_game::Png;
using nlohmann::json;

namespace {

// Flame and its smoke: reds and browns over green grass and grey asphalt.
bool flame(Pixel p) { return p.r > p.g + 20 && p.r > p.b + 40 && p.r > 100; }

// Flame-coloured pixels of `after` that were not near flame-coloured ones in
// `before` (kerbs, the car, the HUD), allowing for the shake's few pixels.
struct Blast {
    int lit = 0;
    double cx = 0, cy = 0;
};
Blast newFlame(const Png& before, const Png& after) {
    const int reach = 6;
    std::vector<char> near(size_t(before.width) * before.height, 0);
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (flame(before.at(x, y)))
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < before.width && ny < before.height)
                            near[size_t(ny) * before.width + nx] = 1;
                    }
    Blast b;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (flame(after.at(x, y)) && !near[size_t(y) * after.width + x]) {
                ++b.lit;
                b.cx += x, b.cy += y;
            }
    if (b.lit) b.cx /= b.lit, b.cy /= b.lit;
    return b;
}

}  // namespace

TEST(CrashPicture, ABlastAtTheCrashSite) {
    // The player at 300 and opponent 1 at 240 degrees meet just after the
    // first lap, at frame 68.
    auto r = testing_game::runGame({"--headless", "--start", "race1", "--frames", "90", "--set", "a=300", "--set", "b=240"},
                                   "67 shot @/before.png\n67 state @/before.json\n70 shot @/at.png\n86 shot @/later.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    long long contact = -1;
    for (auto& ev : r.trace())
        if (ev["event"] == "effect_played" && ev["file"] == "res/accident.wav") contact = ev["frame"];
    ASSERT_EQ(contact, 68);

    Png before = testing_game::readPng(r.path("before.png"));
    Blast at = newFlame(before, testing_game::readPng(r.path("at.png")));
    Blast later = newFlame(before, testing_game::readPng(r.path("later.png")));
    // Two frames on it already covers about a 30-pixel disc; 0.3 s on, a
    // 70-pixel one (the window is 1136 x 640).
    EXPECT_GE(at.lit, 700);
    EXPECT_GE(later.lit, 4000);

    // Where the player's car stood, in window pixels, from the race camera.
    json s = r.state("before.json");
    const json& vp = s["layer"]["cameraViewProjection"];
    const json& car = s["layer"]["nodes"]["playerCar"]["position"];
    ASSERT_EQ(vp.size(), 16u);
    double px = 0, py = 0;
    ASSERT_TRUE(testing_game::projectToWindow(vp, car[0], car[1], car[2], before.width, before.height, px, py));
    EXPECT_LT(std::hypot(later.cx - px, later.cy - py), 80) << "the blast is away from the crash";
}
