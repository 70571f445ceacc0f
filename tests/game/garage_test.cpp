// The garage through the real binary: taps and the Back key from a script,
// the layer's state dump, the trace, the save files and screenshots.
#include "menu_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace menu_runs;
using GameRun = testing_game::Run;
using testing_game::runGame;

namespace {

// Where the buttons stand on the layer (layout units; the garage view's y is
// below 0).
const Spot kPlay{580, 70}, kCredits{430, 70}, kSound{730, 70}, kRate{850, 70}, kLeader{300, 70},
    kMoreGames{1030, 560}, kCreditsBack{568, 70};
// The panel's back button covers most of play; this edge of play stays clear.
const Spot kPlayEdge{640, 70};
const Spot kHome{120, -100}, kSelect{1036, -610}, kBuy{568, -580}, kLeft{200, -320}, kRight{936, -320};
// The track selection's select button.
const Spot kTracksSelect{1036, 40};

// The play slide takes 60 frames; this many apart, every tap lands on a still screen.
constexpr int kGap = 80;

std::vector<std::string> garageArgs(int frames, const Window& w = {}, bool render = false) {
    return {render ? "--headless" : "--no-render", "--size", w.size(), "--start", "garage", "--frames",
            std::to_string(frames)};
}

// A data folder with a store and, if given, "vehicles.txt".
std::string garageDir(const std::map<std::string, int>& keys, const std::string& vehicles = "") {
    if (vehicles.empty()) return seededDir(keys);
    return seededDir(keys, {{"vehicles.txt", vehicles}});
}

}  // namespace

// Every row of the garage's state table, and the edge cases around the Back key
// and the credits panel, as one table of scripted runs.
TEST(Garage, ViewsFollowTheStateTable) {
    enum Act { Play, Home, BackKey, Credits, CreditsBack, Sound, Rate, Leader, MoreGames, PlayEdge };
    struct Case {
        const char* name;
        std::vector<Act> acts;
        bool ends;
        int garageOpened, creditsShown, layerRaised;
        float layerY;
        int clicks;
        bool musicValue;
        std::vector<std::string> services;
    };
    const Case cases[] = {
        {"play slides up", {Play}, false, 1, 0, 1, 640, 1, true, {}},
        {"credits show the panel", {Credits}, false, 0, 1, 0, 0, 1, true, {}},
        {"the panel's back button hides it", {Credits, CreditsBack}, false, 0, 0, 0, 0, 2, true, {}},
        {"under the credits only clicks happen",
         {Credits, PlayEdge, Rate, Leader, MoreGames, Sound}, false, 0, 1, 0, 0, 3, true, {}},
        {"home slides down", {Play, Home}, false, 1, 0, 0, 0, 2, true, {}},
        {"Back in the garage view slides down", {Play, BackKey}, false, 0, 0, 0, 0, 2, true, {}},
        {"Back after home only clicks", {Play, Home, BackKey}, false, 0, 0, 0, 0, 3, true, {}},
        {"the second Back ends", {Play, Home, BackKey, BackKey}, true, 0, 0, 0, 0, 3, true, {}},
        {"Back on a fresh garage ends", {BackKey}, true, 0, 0, 0, 0, 0, true, {}},
        {"Back ends under the credits", {Credits, BackKey}, true, 0, 1, 0, 0, 1, true, {}},
        {"the sound switch mutes without a click", {Sound}, false, 0, 0, 0, 0, 0, false, {}},
        // Each answer's panel takes the next Back (and clicks as it closes).
        {"service buttons", {Rate, BackKey, Leader, BackKey, MoreGames}, false, 0, 0, 0, 0, 5, true,
         {"rateNow", "showLeaderboards", "showCBMoreApps"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        int frame = 10;
        for (Act act : c.acts) {
            static const Spot spots[] = {kPlay,  kHome, {},         kCredits,  kCreditsBack,
                                          kSound, kRate, kLeader,    kMoreGames, kPlayEdge};
            if (act == BackKey) script.back(frame);
            else script.tap(frame, spots[act]);
            frame += kGap;
        }
        script.state(frame, "end.json");
        GameRun run = runGame(garageArgs(frame + 1), script.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ended(run), c.ends);
        std::vector<std::string> clicks;
        for (auto& f : effectsPlayed(run))
            if (f == "res/little.wav") clicks.push_back(f);
        EXPECT_EQ(int(clicks.size()), c.clicks);
        std::vector<std::string> services;
        for (auto& e : events(run, "service")) services.push_back(e["name"]);
        EXPECT_EQ(services, c.services);
        if (c.ends) {
            EXPECT_TRUE(run.state("end.json").is_null()) << "the application should have ended at once";
            continue;
        }
        json s = run.state("end.json");
        ASSERT_FALSE(s.is_null());
        const json& l = s["layer"];
        EXPECT_EQ(l["garageOpened"], c.garageOpened);
        EXPECT_EQ(l["creditsShown"], c.creditsShown);
        EXPECT_EQ(l["layerRaised"], c.layerRaised);
        EXPECT_FLOAT_EQ(l["position"][1].get<float>(), c.layerY);
        EXPECT_EQ(l["creditsPanel"], c.creditsShown ? json::array({0, 0}) : json::array({2000, 2000}));
        EXPECT_EQ(s["globals"]["musicValue"], c.musicValue);
        float volume = c.musicValue ? 1 : 0;
        EXPECT_EQ(l["musicVolume"].get<float>(), volume);
        EXPECT_EQ(l["effectsVolume"].get<float>(), volume);
        // The switch flips its image whenever it is pressed, credits or not.
        bool pressedSound = std::find(c.acts.begin(), c.acts.end(), Sound) != c.acts.end();
        EXPECT_EQ(l["soundSwitch"], pressedSound ? 1 : 0);
    }
}

// A fresh garage: the music, the first-run save files, the stored bank on the
// coin label, the spins and the glow.
TEST(Garage, BuildsFromTheSaveData) {
    std::string dir = garageDir({{"Distance", 123}});
    GameRun run = runGame(garageArgs(46), Script().state(20, "a.json").state(45, "b.json").str(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto music = events(run, "music_started");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["file"], "res/havrel.wav");
    EXPECT_EQ(music[0]["loop"], true);
    EXPECT_EQ(readText(dir + "/data/vehicles.txt"), "1\n0\n0\n0\n0\n");
    EXPECT_EQ(storedKey(dir, "Distance"), 123);
    EXPECT_EQ(storedKey(dir, "CarChoose"), 0);

    json a = run.state("a.json")["layer"], b = run.state("b.json")["layer"];
    EXPECT_EQ(a["coinLabel"], "123");
    EXPECT_EQ(a["carNameImage"], "res/firstcar.png");
    EXPECT_EQ(a["visible"], json({{"leftButton", false}, {"rightButton", true}, {"selectButton", true},
                                  {"lockButton", false}}));
    // 1.2 degrees a frame about y, for the stage and every car.
    EXPECT_NEAR(b["stageSpin"].get<float>() - a["stageSpin"].get<float>(), 25 * 1.2f, 1e-3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(b["cars"][i]["spin"].get<float>() - a["cars"][i]["spin"].get<float>(), 25 * 1.2f, 1e-3);
        EXPECT_FLOAT_EQ(a["cars"][i]["x"].get<float>(), 568.0f + 1136.0f * float(i));
    }
    // Car 0 is never darkened; locked ones are black.
    EXPECT_EQ(a["cars"][0]["colour"], json::array({255, 255, 255}));
    EXPECT_EQ(a["cars"][1]["colour"], json::array({0, 0, 0}));
    EXPECT_NE(a["glowOpacity"], b["glowOpacity"]);
}

// Where the carousel stands after a build, by the stored choice; the name plate
// is left on the first car until an arrow is pressed.
TEST(Garage, StoredChoicePlacesTheCarousel) {
    struct Case {
        int stored, centred;
        bool left, right;
    };
    const Case cases[] = {{3, 3, true, true}, {4, 4, true, false}, {1, 1, true, true},
                          {0, 0, false, true}, {5, 0, false, true}, {-1, 0, false, true}, {99, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("CarChoose = " + std::to_string(c.stored));
        std::string dir = garageDir({{"CarChoose", c.stored}}, "1\n1\n0\n1\n0\n");
        GameRun run = runGame(garageArgs(3), Script().state(2, "s.json").str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json l = run.state("s.json")["layer"];
        EXPECT_EQ(l["currentCar"], c.centred);
        EXPECT_EQ(l["visible"]["leftButton"], c.left);
        EXPECT_EQ(l["visible"]["rightButton"], c.right);
        EXPECT_EQ(l["carNameImage"], "res/firstcar.png");
        // The stats are the centred car's from the start, locked or not: top
        // speed 2.0 .. 4.0 and brakes 0.02 .. 0.09 a frame, in tenths of the best.
        const int speed[5] = {5, 6, 8, 9, 10}, brakes[5] = {2, 4, 6, 8, 10};
        EXPECT_EQ(l["carStats"], json({{"speed", speed[c.centred]}, {"brakes", brakes[c.centred]}}));
        const char* colours[5] = {"white", "white", "black", "white", "black"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(l["cars"][i]["x"].get<float>(), 568.0f + 1136.0f * float(i - c.centred));
            int v = colours[i][0] == 'w' ? 255 : 0;
            EXPECT_EQ(l["cars"][i]["colour"], json::array({v, v, v})) << "car " << i;
        }
    }
}

// Taps that come before the 0.1 s move has ended add up; the end arrows hide.
TEST(Garage, QuickArrowPressesAddUp) {
    std::string dir = garageDir({}, "1\n0\n1\n0\n0\n");
    const int open = 10, fast = open + kGap;
    Script s;
    s.tap(open, kPlay);
    for (int i = 0; i < 3; ++i) s.tap(fast + 2 * i, kRight);
    s.state(fast + 30, "three.json");
    for (int i = 0; i < 2; ++i) s.tap(fast + 40 + 2 * i, kRight);
    s.state(fast + 70, "end.json");
    for (int i = 0; i < 4; ++i) s.tap(fast + 80 + 2 * i, kLeft);
    s.state(fast + 110, "home.json");
    GameRun run = runGame(garageArgs(fast + 111), s.str(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Exactly on the grid: moves that overlap add up their steps in floats.
    auto expectRow = [](const json& l, int centred) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(l["cars"][i]["x"].get<float>(), 568.0f + 1136.0f * float(i - centred)) << "car " << i;
    };
    json three = run.state("three.json");
    EXPECT_EQ(three["layer"]["currentCar"], 3);
    expectRow(three["layer"], 3);
    EXPECT_EQ(three["globals"]["carSelected"], 3);
    EXPECT_EQ(three["layer"]["carNameImage"], "res/forthcar.png");
    EXPECT_EQ(three["layer"]["priceLabel"], "250");
    EXPECT_EQ(three["layer"]["visible"]["lockButton"], true);
    EXPECT_EQ(three["layer"]["visible"]["selectButton"], false);

    // The second tap finds the right arrow hidden.
    json end = run.state("end.json")["layer"];
    EXPECT_EQ(end["currentCar"], 4);
    expectRow(end, 4);
    EXPECT_EQ(end["visible"]["rightButton"], false);
    EXPECT_EQ(end["carNameImage"], "res/fifthcar.png");
    EXPECT_EQ(end["carStats"], json({{"speed", 10}, {"brakes", 10}}));

    json home = run.state("home.json");
    EXPECT_EQ(home["layer"]["currentCar"], 0);
    expectRow(home["layer"], 0);
    EXPECT_EQ(home["globals"]["carSelected"], 0);
    EXPECT_EQ(home["layer"]["carNameImage"], "res/firstcar.png");
    EXPECT_EQ(home["layer"]["visible"]["leftButton"], false);
    EXPECT_EQ(home["layer"]["visible"]["selectButton"], true);
    // No click for the arrows.
    EXPECT_EQ(effectsPlayed(run), std::vector<std::string>{"res/little.wav"});
}

// 49 coins do not buy the second car; 50 do, and the bank is saved at once, so
// leaving without choosing keeps both the car and the spent coins spent.
TEST(Garage, BuyingTheSecondCar) {
    struct Case {
        int coins;
        bool bought;
    };
    for (Case c : {Case{49, false}, Case{50, true}}) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins");
        std::string dir = garageDir({{"Distance", c.coins}});
        const int right = 10 + kGap, buy = right + 20;
        Script s;
        s.tap(10, kPlay).tap(right, kRight).tap(buy, kBuy).state(buy + 10, "s.json");
        GameRun run = runGame(garageArgs(buy + 11), s.str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json st = run.state("s.json");
        const json& l = st["layer"];
        const int bank = c.bought ? 0 : 49;
        EXPECT_EQ(st["globals"]["total"], bank);
        EXPECT_EQ(l["coinLabel"], std::to_string(bank));
        EXPECT_EQ(l["visible"]["selectButton"], c.bought);
        EXPECT_EQ(l["visible"]["lockButton"], !c.bought);
        int shade = c.bought ? 255 : 0;
        EXPECT_EQ(l["cars"][1]["colour"], json::array({shade, shade, shade}));
        EXPECT_EQ(readText(dir + "/data/vehicles.txt"), c.bought ? "1\n1\n0\n0\n0\n" : "1\n0\n0\n0\n0\n");
        EXPECT_EQ(storedKey(dir, "Distance"), bank);
        auto fx = effectsPlayed(run);
        ASSERT_FALSE(fx.empty());
        EXPECT_EQ(fx.back(), c.bought ? "res/carUnlock.mp3" : "res/lockSound.wav");
        if (!c.bought) {
            EXPECT_GT(l["notEnoughOpacity"].get<int>(), 200) << "the refusal notice shows";
            continue;
        }
        EXPECT_EQ(l["notEnoughOpacity"], 0);
        EXPECT_EQ(st["globals"]["ca"], "0");
        // "Distance" is written and flushed in the frame of the purchase.
        int buyFrame = buy + 1;
        bool written = false, flushed = false;
        for (auto& e : run.trace()) {
            if (e["frame"] != buyFrame) continue;
            if (e["event"] == "store_write" && e["key"] == "Distance" && e["value"] == 0) written = true;
            if (written && e["event"] == "store_flush") flushed = true;
        }
        EXPECT_TRUE(written && flushed);

        // The next launch still owns the car and does not give the coins back.
        GameRun again = runGame(garageArgs(3), Script().state(2, "again.json").str(), dir);
        json l2 = again.state("again.json")["layer"];
        EXPECT_EQ(l2["coinLabel"], "0");
        EXPECT_EQ(l2["cars"][1]["colour"], json::array({255, 255, 255}));
    }
}

// Select stores the car and the bank and goes on to the track selection; the
// muted sound goes with it into the race, and a relaunch remembers it from the
// splash on (our settings.txt, beside the saves).
TEST(Garage, SelectCarriesTheChoiceAndTheMutedSound) {
    std::string dir = garageDir({{"Distance", 7}}, "1\n0\n1\n0\n0\n");
    Script s;
    s.tap(10, kSound).tap(10 + kGap, kPlay).tap(10 + 2 * kGap, kRight).tap(30 + 2 * kGap, kRight);
    const int select = 10 + 3 * kGap, race = select + 20;
    s.tap(select, kSelect).state(select + 10, "tracks.json").tap(race, kTracksSelect).state(race + 10, "race.json");
    GameRun run = runGame(garageArgs(race + 11), s.str(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.state("tracks.json")["screen"], "MainMenu");
    json raceState = run.state("race.json");
    EXPECT_EQ(raceState["screen"], "Level1");
    EXPECT_EQ(raceState["globals"]["musicValue"], false);
    EXPECT_EQ(raceState["globals"]["carSelected"], 2);
    EXPECT_EQ(storedKey(dir, "CarChoose"), 2);
    EXPECT_EQ(storedKey(dir, "Distance"), 7);
    auto fx = effectsPlayed(run);
    EXPECT_NE(std::find(fx.begin(), fx.end(), "res/start.mp3"), fx.end());
    // The race's set-up keeps both volumes at 0.
    auto music = events(run, "music_volume"), effects = events(run, "effects_volume");
    ASSERT_FALSE(music.empty());
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(music.back()["value"], 0);
    EXPECT_EQ(effects.back()["value"], 0);

    EXPECT_EQ(readText(dir + "/data/settings.txt"), "soundOn 0\n");

    GameRun again = runGame(garageArgs(3), Script().state(2, "garage.json").str(), dir);
    json g = again.state("garage.json");
    EXPECT_EQ(g["globals"]["musicValue"], false);
    EXPECT_EQ(g["layer"]["soundSwitch"], 1);
    EXPECT_EQ(g["layer"]["musicVolume"], 0);
    EXPECT_EQ(g["layer"]["currentCar"], 2);
    // The splash too plays at the volumes the switch left.
    GameRun splash = runGame({"--no-render", "--frames", "3"}, "", dir);
    auto splashFx = events(splash, "effects_volume"), splashMusic = events(splash, "music_volume");
    ASSERT_FALSE(splashFx.empty());
    ASSERT_FALSE(splashMusic.empty());
    EXPECT_EQ(splashFx.front()["value"], 0);
    EXPECT_EQ(splashMusic.front()["value"], 0);
    EXPECT_EQ(splashFx.front()["frame"], 0) << "before the splash's first sound";
}

// Both views drawn at two window sizes: the buttons are where the taps go,
// and a locked car is a black silhouette on the stage.
TEST(Garage, ScreenshotsOfBothViews) {
    for (Window w : {Window{1136, 640}, Window{800, 480}}) {
        SCOPED_TRACE(w.size());
        Script s(w);
        s.shot(20, "title.png").tap(30, kPlay).tap(30 + kGap, kRight).shot(50 + kGap, "garage.png");
        s.state(51 + kGap, "s.json");
        GameRun run = runGame(garageArgs(52 + kGap, w, true), s.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json l = run.state("s.json")["layer"];
        EXPECT_EQ(l["currentCar"], 1) << "the taps reach the play button and the arrow";
        auto title = testing_game::readPng(run.path("title.png"));
        auto garage = testing_game::readPng(run.path("garage.png"));
        // The pictures are the game's view, without the bars.
        auto view = testing_game::fittedView(w.width, w.height);
        ASSERT_EQ(title.width, view.width);
        ASSERT_EQ(title.height, view.height);
        ASSERT_EQ(garage.width, view.width);
        // The silhouette's middle, just above the stage's centre.
        auto p = garage.at(int(568.0f * float(view.width) / 1136), int(345.0f * float(view.height) / 640));
        EXPECT_LT(p.r + p.g + p.b, 30) << p.r << "," << p.g << "," << p.b;
        // The second car's stats under its name: 6 of 10 amber slots for its
        // speed, 4 of 10 blue ones for its brakes, the others dark.
        auto slot = [&](int row, int i) {
            float x = 580 + 0.85f * (-39 + 26 * float(i)), y = 212 + (row == 0 ? -15.3f : 15.3f);
            return garage.at(int(x * float(view.width) / 1136), int(y * float(view.height) / 640));
        };
        auto amber = slot(0, 5), speedOff = slot(0, 6), blue = slot(1, 3), brakesOff = slot(1, 4);
        EXPECT_TRUE(amber.r > 200 && amber.g > 140 && amber.b < 110) << amber.r << "," << amber.g << "," << amber.b;
        EXPECT_TRUE(blue.b > 200 && blue.r < 150) << blue.r << "," << blue.g << "," << blue.b;
        for (auto off : {speedOff, brakesOff}) EXPECT_LT(off.r + off.g + off.b, 120) << off.r << "," << off.g << "," << off.b;
        // The backdrop: neither view is black where nothing else stands.
        auto bg = title.at(view.width / 10, view.height / 2);
        EXPECT_GT(bg.r + bg.g + bg.b, 60);
    }
}

namespace {

// Where the slide up has the layer `frames` frames after the play tap's
// release: one second of sine ease-in-out over one window height.
float raisedBy(int frames) {
    float t = std::min(1.0f, float(frames) / 60);
    return 640 * 0.5f * (1 - std::cos(float(M_PI) * t));
}

}  // namespace

// Back or home at any frame of the play slide brings the title view back
// exactly where the garage was built, every title button in the view: a slide
// once took its length from where the layer stood, so one begun mid-way came
// to rest short of its place, with the buttons below the view's bottom edge.
TEST(Garage, BackOrHomeMidSlideBringsTheWholeTitleViewBack) {
    const testing_game::View view = testing_game::fittedView(1136, 640);
    for (bool home : {false, true}) {
        SCOPED_TRACE(home ? "home" : "Back");
        // One visit after the other: play, then Back or home n frames after
        // play's release, then a dump once everything is still.
        Script s;
        std::vector<int> delays;
        int frame = 10;
        for (int n = 0; n <= 62; ++n) {
            // The home button rides the layer, which stood here as frame n began.
            const float homeY = kHome.y + raisedBy(n - 1);
            if (home && homeY < -40) continue;  // not in the view yet
            delays.push_back(n);
            s.tap(frame, kPlay);
            const int at = frame + 1 + n;
            if (home) {
                auto [x, y] = view.at(kHome.x, homeY);
                const std::string spot = std::to_string(x) + " " + std::to_string(y);
                s.line(at, "down " + spot).line(at, "up " + spot);
            } else {
                s.back(at);
            }
            s.state(at + 70, "rest" + std::to_string(n) + ".json");
            frame = at + 80;
        }
        GameRun run = runGame(garageArgs(frame + 1), s.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(ended(run));
        EXPECT_GT(delays.size(), 40u);
        for (int n : delays) {
            SCOPED_TRACE("n = " + std::to_string(n));
            json l = run.state("rest" + std::to_string(n) + ".json")["layer"];
            ASSERT_FALSE(l.is_null());
            EXPECT_EQ(l["layerRaised"], 0) << "the tap reached the home button";
            EXPECT_EQ(l["position"], json::array({0, 0}));
            ASSERT_EQ(l["titleButtons"].size(), 6u);
            for (auto& [name, c] : l["titleButtons"].items()) {
                float x = c[0], y = c[1];
                EXPECT_TRUE(x > 0 && x < 1136 && y > 0 && y < 640) << name << " at " << x << ", " << y;
            }
        }
    }
}

// The credits page at four window shapes: the card stands clear of the view's
// top edge, reaches down to just above the back button, and its last line
// keeps clear of its border.
TEST(Garage, CreditsAreAComposedPage) {
    for (Window w : {Window{1136, 640}, Window{800, 480}, Window{1024, 768}, Window{2560, 1080}}) {
        SCOPED_TRACE(w.size());
        GameRun run = runGame(garageArgs(31, w, true), Script(w).tap(10, kCredits).shot(30, "credits.png").str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto png = testing_game::readPng(run.path("credits.png"));
        const int h = png.height, mid = png.width / 2;
        auto amber = [](testing_game::Pixel p) { return p.r >= 180 && p.g >= 80 && p.g <= 140 && p.b <= 40; };
        auto red = [](testing_game::Pixel p) { return p.r >= 200 && p.g <= 110 && p.b >= 30 && p.b <= 110; };
        auto yellow = [](testing_game::Pixel p) { return p.r >= 230 && p.g >= 180 && p.b <= 80; };
        int button = -1;  // the back button's top: its highest red in the lower half
        for (int y = h - 1; y > h / 2; --y)
            for (int x = mid - h / 20; x <= mid + h / 20; ++x)
                if (red(png.at(x, y))) button = y;
        ASSERT_GT(button, h / 2) << "no back button under the card";
        int top = -1, bottom = -1;
        for (int y = 0; y < button; ++y)
            if (amber(png.at(mid, y))) {
                if (top < 0) top = y;
                bottom = y;
            }
        ASSERT_GE(top, 0) << "no card border";
        EXPECT_GT(top, h * 3 / 100) << "the card is pushed against the window's top edge";
        EXPECT_LT(button - bottom, h * 10 / 100) << "the card leaves the page bare above the back button";
        EXPECT_LT(bottom, button - h / 50) << "the card runs into the back button";
        int lastText = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = png.width / 4; x < png.width * 3 / 4; ++x)
                if (yellow(png.at(x, y))) lastText = y;
        ASSERT_GT(lastText, h / 2) << "no footer line";
        EXPECT_GT(bottom - lastText, h / 40) << "the last line touches the card's border";
    }
}
