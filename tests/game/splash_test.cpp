// The splash through the real binary: what it plays and logs at which frame,
// the hand-over to the garage, its indifference to input, where its pictures
// stand on windows of several sizes, and what the player sees at its key moments.
#include "menu_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace menu_runs;
using GameRun = testing_game::Run;
using testing_game::runGame;

namespace {

// A plain launch: no --start, so the game opens on the splash. The splash's
// own rules for windows of any shape are the phone's: --stretch lays it out in
// the whole window, as a phone does.
std::vector<std::string> launchArgs(int frames, const Window& w = {}, bool render = false) {
    return {render ? "--headless" : "--no-render", "--size", w.size(), "--frames", std::to_string(frames), "--stretch"};
}

// The trace as "FRAME what" lines, input-free events only.
std::vector<std::string> story(const Run& run) {
    std::vector<std::string> out;
    for (auto& e : run.trace()) {
        std::string f = std::to_string(e["frame"].get<long long>()) + " ";
        std::string name = e["event"];
        if (name == "log") out.push_back(f + "log:" + e["line"].get<std::string>());
        else if (name == "effect_played") out.push_back(f + "effect:" + e["file"].get<std::string>());
        else if (name == "effect_stopped") out.push_back(f + "stop:" + std::to_string(e["handle"].get<int>()));
        else if (name == "effects_stopped_all") out.push_back(f + "stop all");
        else if (name == "scene_replaced") out.push_back(f + "scene:" + e["scene"].get<std::string>());
        else if (name == "music_started") out.push_back(f + "music:" + e["file"].get<std::string>());
        else if (name == "end") out.push_back(f + "end");
    }
    return out;
}

float num(const json& v) { return v.get<float>(); }

}  // namespace

// 1.8 s to the strike, 2.4 s to the name, 5.0 s (frame 300) to the garage; the
// wind-up stops at the strike and every effect at the hand-over.
TEST(Splash, StepsAtTheirFramesThenTheGarage) {
    GameRun run = runGame(launchArgs(305), Script().state(302, "garage.json").str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expected = {
        "0 log:y000000000000000000000000000",
        "0 effect:funBg.mp3",
        "108 effect:explosionLogo.wav",
        "108 stop:1",  // the wind-up's handle
        "144 effect:rockon.mp3",
        "144 log:new scene111111111111 ",
        "300 log:new scene2222222222222 ",
        "300 log:new scene3333333333333333 ",
        "300 log:new scene444444444444444444 ",
        "300 music:res/havrel.wav",  // the garage is built here
        "300 stop all",
        "300 log:new scene55555555555555 ",
        "300 scene:CarMenu",
    };
    EXPECT_EQ(story(run), expected);
    // The lines reach the platform log (stdout) exactly, trailing spaces too.
    EXPECT_NE(run.out.find("new scene111111111111 \nnew scene2222222222222 \n"), std::string::npos) << run.out;
    json g = run.state("garage.json");
    EXPECT_EQ(g["screen"], "CarMenu");
    EXPECT_EQ(g["layer"]["layerRaised"], 0);
}

// The steps as the layer shows them: the hammer until the strike, the pixel
// logo and the explosion (tag 111) after it, the name flickering 63, 206, 191,
// 255 in steps of 0.3 s.
TEST(Splash, StateOfEachStep) {
    const std::vector<int> at = {1, 107, 109, 143, 145, 161, 162, 180, 198, 299};
    Script s;
    for (int f : at) s.state(f, "s" + std::to_string(f) + ".json");
    GameRun run = runGame(launchArgs(300), s.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto nodes = [&](int f) { return run.state("s" + std::to_string(f) + ".json")["layer"]["nodes"]; };
    for (int f : at) EXPECT_EQ(run.state("s" + std::to_string(f) + ".json")["screen"], "newScene") << f;

    json n = nodes(1);
    EXPECT_EQ(n["logo"]["image"], "logonormal.png");
    EXPECT_EQ(n["logo"]["z"], 2);
    EXPECT_EQ(n["hammer"]["z"], 4);
    EXPECT_EQ(n["hammer"]["rotation"], 180);
    EXPECT_EQ(n["hammer"]["scale"], json::array({0.5, 0.5}));
    EXPECT_TRUE(n["flash"].is_null() && n["explosion"].is_null() && n["name"].is_null());
    // 720 points in 18 frames: one frame before the strike it is 40 above the centre.
    EXPECT_NEAR(num(nodes(107)["hammer"]["position"][1]), 320 + 40, 1e-3);

    n = nodes(109);
    EXPECT_TRUE(n["hammer"].is_null());
    EXPECT_EQ(n["logo"]["image"], "logopixel.png");
    EXPECT_EQ(n["logo"]["position"], json::array({568, 320}));
    EXPECT_EQ(n["flash"]["z"], 1);
    EXPECT_EQ(n["flash"]["scale"], json::array({20, 20}));
    EXPECT_LT(n["flash"]["opacity"].get<int>(), 255);
    EXPECT_EQ(n["explosion"]["tag"], 111);
    EXPECT_EQ(n["explosion"]["z"], 10);
    EXPECT_EQ(n["explosion"]["opacity"], 255);

    n = nodes(143);
    EXPECT_EQ(n["flash"]["opacity"], 0) << "the flash stays, faded out";
    EXPECT_TRUE(n["name"].is_null());
    n = nodes(145);
    EXPECT_EQ(n["explosion"]["opacity"], 0) << "hidden at the end of its animation";
    EXPECT_EQ(n["name"]["z"], 0);
    EXPECT_EQ(run.state("s145.json")["layer"]["windowSize"], json::array({1136, 640}));
    const std::pair<int, int> flicker[] = {{145, 63}, {161, 63}, {162, 206}, {180, 191}, {198, 255}, {299, 255}};
    for (auto [f, opacity] : flicker) EXPECT_EQ(nodes(f)["name"]["opacity"], opacity) << "frame " << f;
}

// Taps anywhere and Back, before and after the strike, change nothing: the
// run tells the same story as one without input, and still reaches the garage.
TEST(Splash, TouchesAndBackChangeNothing) {
    Script quiet, busy;
    for (int f : {150, 301}) {
        quiet.state(f, "s" + std::to_string(f) + ".json");
        busy.state(f, "s" + std::to_string(f) + ".json");
    }
    for (int f : {5, 60, 107, 120, 200, 290}) {
        busy.tap(f, {568, 320}).tap(f + 2, {100, 600}).back(f + 4);
    }
    GameRun a = runGame(launchArgs(302), quiet.str());
    GameRun b = runGame(launchArgs(302), busy.str());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(story(b), story(a));
    EXPECT_FALSE(ended(b));
    json sa = a.state("s150.json"), sb = b.state("s150.json");
    EXPECT_EQ(sb["layer"], sa["layer"]);
    EXPECT_EQ(b.state("s301.json")["screen"], "CarMenu");
}

// On any window the hammer starts wholly above the top edge, the flash covers
// the window, the explosion's bottom edge is the logo's and the name's top
// edge is 30 points under it.
TEST(Splash, PositionsOnThreeWindowSizes) {
    for (Window w : {Window{1136, 640}, Window{800, 480}, Window{2560, 1080}}) {
        SCOPED_TRACE(w.size());
        GameRun run = runGame(launchArgs(151, w), Script().state(1, "a.json").state(150, "b.json").str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const float W = float(w.width), H = float(w.height);
        json a = run.state("a.json")["layer"]["nodes"], b = run.state("b.json")["layer"]["nodes"];
        auto bottom = [](const json& n) {
            return num(n["position"][1]) - num(n["contentSize"][1]) * num(n["scale"][1]) / 2;
        };
        auto top = [](const json& n) {
            return num(n["position"][1]) + num(n["contentSize"][1]) * num(n["scale"][1]) / 2;
        };
        EXPECT_EQ(a["logo"]["position"], json::array({W / 2, H / 2}));
        EXPECT_FLOAT_EQ(num(a["hammer"]["position"][0]), W / 2);
        EXPECT_GE(bottom(a["hammer"]), H) << "the hammer shows before it falls";
        EXPECT_GE(num(b["flash"]["contentSize"][0]) * 20, W);
        EXPECT_GE(num(b["flash"]["contentSize"][1]) * 20, H);
        EXPECT_FLOAT_EQ(bottom(b["explosion"]), bottom(b["logo"]));
        EXPECT_FLOAT_EQ(num(b["name"]["position"][0]), W / 2);
        EXPECT_NEAR(top(b["name"]), bottom(b["logo"]) - 30, 1e-3);
        EXPECT_EQ(run.state("b.json")["layer"]["windowSize"], json::array({W, H}));
    }
}

// What the player sees: the logo alone with nothing above it, the white flash
// of the strike, the burst, the pixel logo with the name under it.
TEST(Splash, ScreenshotsOfItsKeyMoments) {
    for (Window w : {Window{1136, 640}, Window{800, 480}}) {
        SCOPED_TRACE(w.size());
        Script s;
        for (int f : {60, 108, 121, 200}) s.shot(f, "f" + std::to_string(f) + ".png");
        GameRun run = runGame(launchArgs(201, w, true), s.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto shot = [&](int f) { return testing_game::readPng(run.path("f" + std::to_string(f) + ".png")); };
        auto dark = [](testing_game::Pixel p) { return p.r + p.g + p.b < 120; };
        const int cx = w.width / 2, cy = w.height / 2;
        // Logo bottom and name: in window pixels from the top.
        const int logoBottom = cy + 247 / 2, nameMiddle = logoBottom + 30 + 20;

        auto waiting = shot(60);
        ASSERT_EQ(waiting.width, w.width);
        ASSERT_EQ(waiting.height, w.height);
        for (int x = 0; x < w.width; x += 8)
            for (int y = 0; y < cy - 130; y += 8) ASSERT_TRUE(dark(waiting.at(x, y))) << "something above the logo at " << x << "," << y;
        EXPECT_FALSE(dark(waiting.at(cx + 140, cy - 65))) << "the coin of the logo";

        auto flash = shot(108);
        for (auto [x, y] : {std::pair{5, 5}, {w.width - 5, w.height - 5}, {cx, 20}}) {
            auto p = flash.at(x, y);
            EXPECT_GT(p.r + p.g + p.b, 3 * 230) << "the flash at " << x << "," << y;
        }
        EXPECT_TRUE(dark(shot(121).at(5, 5))) << "the flash has faded";

        auto named = shot(200);
        EXPECT_TRUE(dark(named.at(5, 5)));
        EXPECT_FALSE(dark(named.at(cx - 100, nameMiddle))) << "the maker's name under the logo";
        EXPECT_TRUE(dark(named.at(cx, logoBottom + 10))) << "the gap between logo and name";
    }
}
