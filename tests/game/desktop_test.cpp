// What a desktop player meets: any window size without stretching, resizes and
// focus changes that keep the game, keys and pads that drive the touch paths,
// the first race's hint, and the script and command line that test all of it.
#include "race_runs.h"
#include "run_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <sys/stat.h>

using namespace race_runs;
using nlohmann::json;
using testing_game::Png;
using testing_game::runGame;

namespace {

// The race values a resize, a focus change or the hint must leave alone.
json raceValues(const RaceRun& r, long long frame) {
    json g = r.globals(frame), l = r.layer(frame);
    json out = {{"globals", g}, {"speed", l["speed"]}, {"runState", l["runState"]}, {"nodes", l["nodes"]},
                {"labels", l["labels"]}, {"smoke", l["smokeVisible"]}, {"trails", {l["brakeStreaks"], l["accStreaks"]}}};
    return out;
}

// The shape of the pixels that `is` picks inside a box of the layout
// (x0, y0)-(x1, y1), origin bottom left, as seen in a picture of the view:
// the spread across over the spread up (1 for a circle), from the second
// moments, which a pixel more or less at the rim hardly moves.
struct Blob {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    double aspect() const {
        double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
        return std::sqrt(vx / vy);
    }
};
Blob findIn(const Png& png, double x0, double y0, double x1, double y1,
            const std::function<bool(testing_game::Pixel)>& is) {
    Blob b;
    auto px = [&](double lx) { return int(lx * png.width / 1136); };
    auto py = [&](double ly) { return int((640 - ly) * png.height / 640); };
    for (int y = py(y1); y <= py(y0); ++y)
        for (int x = px(x0); x <= px(x1); ++x)
            if (is(png.at(x, y))) {
                b.n += 1;
                b.sx += x;
                b.sy += y;
                b.sxx += double(x) * x;
                b.syy += double(y) * y;
            }
    return b;
}

bool green(testing_game::Pixel p) { return p.g > p.r + 50 && p.g > p.b + 30; }
bool kerb(testing_game::Pixel p) { return p.r > 170 && p.g < 90 && p.b < 90; }

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// One screen at five window shapes: the picture is the view, and a round
// thing in it keeps the shape it has at the layout's own size within 2 %.
struct RoundThing {
    std::vector<std::string> args;
    std::string script;      // with "shot @/p.png" at `shotFrame`
    std::string shotFrame;
    double x0, y0, x1, y1;  // the layout box it stands in
    bool (*is)(testing_game::Pixel);
};

void expectUnstretched(const RoundThing& t) {
    double reference = 0;
    for (auto [w, h] : {std::pair{1136, 640}, {800, 480}, {2560, 1080}, {1024, 768}, {640, 1136}}) {
        SCOPED_TRACE(sizeText(w, h));
        std::vector<std::string> args = {"--headless", "--size", sizeText(w, h)};
        args.insert(args.end(), t.args.begin(), t.args.end());
        auto r = runGame(args, t.script + t.shotFrame + " shot @/w.png window\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Png png = testing_game::readPng(r.path("p.png"));
        auto view = testing_game::fittedView(w, h);
        ASSERT_EQ(png.width, view.width);
        ASSERT_EQ(png.height, view.height);
        // The whole window: the view where it says, bars in the background
        // colour around it.
        Png window = testing_game::readPng(r.path("w.png"));
        ASSERT_EQ(window.width, w);
        ASSERT_EQ(window.height, h);
        for (auto [x, y] : {std::pair{view.x / 2, view.y / 2}, {w - 1 - view.x / 2, h - 1 - view.y / 2}}) {
            if (view.x == 0 && view.y == 0) break;
            testing_game::Pixel p = window.at(x, y);
            EXPECT_TRUE(p.r == 23 && p.g == 28 && p.b == 41) << "bar at " << x << "," << y << ": " << p.r << "," << p.g << "," << p.b;
        }
        testing_game::Pixel inView = window.at(view.x + view.width / 2, view.y + view.height / 2);
        testing_game::Pixel same = png.at(view.width / 2, view.height / 2);
        EXPECT_TRUE(inView.r == same.r && inView.g == same.g && inView.b == same.b);
        Blob b = findIn(png, t.x0, t.y0, t.x1, t.y1, t.is);
        ASSERT_GT(b.n, 100) << "nothing round found";
        if (reference == 0) reference = b.aspect();
        else EXPECT_NEAR(b.aspect() / reference, 1.0, 0.02);
    }
}

}  // namespace

TEST(Desktop, EveryWindowShapeShowsTheGarageUnstretched) {
    // The play button.
    expectUnstretched({{"--start", "garage", "--frames", "30"}, "29 shot @/p.png\n", "29", 500, 0, 660, 140, green});
}

TEST(Desktop, EveryWindowShapeShowsTheRaceUnstretched) {
    // The kerbs of both rings: the largest round things of the race.
    expectUnstretched({{"--start", "race1", "--frames", "30"}, "29 shot @/p.png\n", "29", 150, 150, 760, 540, kerb});
}

TEST(Desktop, EveryWindowShapeShowsTheResultPanelUnstretched) {
    // The view is laid out at the layout's own size whatever the window, so
    // the race ends at the same frame in every one: find it in a logic run.
    // (Started just before the line with opponent 1 close by, it ends soon.)
    const std::vector<std::string> soon = {"--set", "a=359", "--set", "b=300"};
    RaceRun probe = race(kBase, soon, 3000, {});
    ASSERT_EQ(probe.gameOvers().size(), 1u);
    const long long shot = probe.gameOvers().front() + 90;  // the panel has slid in
    std::vector<std::string> args = {"--start", "race1", "--frames", std::to_string(shot + 1)};
    args.insert(args.end(), soon.begin(), soon.end());
    // The panel's play button.
    expectUnstretched({args, std::to_string(shot) + " shot @/p.png\n", std::to_string(shot), 560, 10, 740, 150, green});
}

TEST(Desktop, AResizeOrAFocusChangeInMidRaceKeepsTheRace) {
    // The lift is right of the middle in every window below.
    const std::string drive = tap(20, {900, 320}) + line(30, "down 900 320") + line(160, "up 2000 320");
    const std::vector<long long> dumps = {60, 100, 150, 200};
    RaceRun plain = race(kBase, {"--headless"}, 201, dumps, drive);
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"resized twice", line(50, "resize 800 480") + line(90, "resize 2560 1080")},
        {"back to the same size", line(50, "resize 640 1136") + line(55, "resize 1136 640")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RaceRun r = race(kBase, {"--headless"}, 201, dumps, drive + row.script);
        for (long long f : dumps) EXPECT_EQ(raceValues(r, f), raceValues(plain, f)) << "frame " << f;
    }
    // The window and its view follow; the race keeps the size it was laid out in.
    RaceRun r = race(kBase, {"--headless"}, 201, {100}, drive + cases[0].script + line(100, "shot @/after.png"));
    EXPECT_EQ(r.at(100)["window"], json::parse("[2560, 1080]"));
    EXPECT_EQ(r.at(100)["view"], json::parse("[321, 0, 1917, 1080]"));
    EXPECT_EQ(r.at(100)["viewSize"], json::parse("[1136, 640]"));
    Png after = testing_game::readPng(r.run.path("after.png"));
    EXPECT_EQ(after.width, 1917);
    EXPECT_EQ(after.height, 1080);

    // The background freezes the race where it is, and the foreground resumes it.
    RaceRun backgrounded =
        race(kBase, {}, 200, {60, 80, 140, 160}, drive + line(61, "background") + line(141, "foreground"));
    EXPECT_EQ(backgrounded.at(80)["animating"], false);
    EXPECT_EQ(raceValues(backgrounded, 80), raceValues(backgrounded, 60));
    EXPECT_EQ(raceValues(backgrounded, 140), raceValues(backgrounded, 60));
    EXPECT_NE(raceValues(backgrounded, 160), raceValues(backgrounded, 140)) << "it resumes";
}

// A player who looks away from the window loses nothing: in a race the focus
// lost pauses it as Back does, panel and all, then freezes everything; the
// focus back leaves it paused on its panel, and Back (or resume) goes on from
// where it stopped. A paused race or a result panel stays as it is; in the
// menus the focus lost only freezes.
TEST(Desktop, LosingTheFocusPausesARaceOnItsPanel) {
    const std::string drive = tap(20, {900, 320}) + line(30, "down 900 320") + line(220, "up 900 320");
    RaceRun r = race(kBase, {}, 240, {60, 80, 140, 160, 230},
                     drive + line(61, "blur") + line(141, "focus") + line(200, "key Escape") + line(201, "keyup Escape"));
    EXPECT_EQ(r.at(80)["animating"], false);
    EXPECT_EQ(r.layer(80)["runState"], 1);
    EXPECT_EQ(r.layer(80)["nodes"]["pauseLayer"]["position"], json::parse("[0, 10, 0]"));
    json still = raceValues(r, 60);
    still["runState"] = 1;  // what the blur changed: the pause and its panel
    still["nodes"]["pauseLayer"]["position"] = {0, 10, 0};
    EXPECT_EQ(raceValues(r, 140), still);
    EXPECT_EQ(r.at(160)["animating"], true) << "the focus back unfreezes";
    EXPECT_EQ(r.at(160)["paused"], true) << "but the race waits on its panel";
    EXPECT_EQ(raceValues(r, 160), still);
    EXPECT_EQ(r.layer(230)["runState"], 0);
    EXPECT_NE(raceValues(r, 230)["nodes"], still["nodes"]) << "Back goes on with the race";
    // No Back key, so no Back log line; the bank is saved as in the background.
    EXPECT_EQ(r.story(61, 61), (std::vector<std::string>{"pause", "store:Distance=0", "flush"}));

    // The click that gives the window its focus back, here on the panel's
    // resume button, is not a touch; the next click is.
    const std::string resume = std::to_string(kResumeButton.x) + " " + std::to_string(kResumeButton.y);
    RaceRun clicked = race(kBase, {}, 140, {100, 130},
                           drive + line(61, "blur") + line(81, "focus") + line(81, "down " + resume) +
                               line(83, "up " + resume) + tap(110, kResumeButton));
    EXPECT_EQ(clicked.layer(100)["runState"], 1);
    EXPECT_EQ(clicked.at(100)["paused"], true);
    EXPECT_EQ(clicked.layer(130)["runState"], 0);

    // Already paused, or over: the panel stays and nothing else moves.
    RaceRun paused = race(kBase, {}, 120, {60, 100}, drive + line(40, "key back") + line(61, "blur") + line(81, "focus"));
    EXPECT_EQ(paused.layer(100)["runState"], 1);
    EXPECT_EQ(raceValues(paused, 100), raceValues(paused, 60));

    // The menus only freeze, and run again with the focus back.
    auto garage = runGame({"--no-render", "--start", "garage", "--frames", "60"},
                          line(10, "blur") + line(11, "state @/blurred.json") + line(20, "focus") +
                              line(21, "state @/back.json"));
    ASSERT_EQ(garage.exitCode, 0) << garage.err;
    EXPECT_EQ(garage.state("blurred.json")["animating"], false);
    EXPECT_EQ(garage.state("back.json")["animating"], true);
    EXPECT_EQ(garage.state("back.json")["paused"], false);
}

TEST(Desktop, TouchesGoThroughTheViewAndTheFirstOfASetCounts) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string script;
        int slow, fast;
    };
    // At 2560x1080 the view starts at x 321 and is 1917 wide: its middle is x 1280.
    const Case cases[] = {
        {"right of the view's middle", {"--size", "2560x1080"}, line(10, "down 1300 500"), 0, 1},
        {"left of it", {"--size", "2560x1080"}, line(10, "down 1260 500"), 1, 0},
        {"the bar left of the view is left", {"--size", "2560x1080"}, line(10, "down 100 500"), 1, 0},
        {"a set: right first", {}, line(10, "down 900 300 1") + line(10, "down 200 300 2"), 0, 1},
        {"a set: left first", {}, line(10, "down 200 300 2") + line(10, "down 900 300 1"), 1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RaceRun r = race(kBase, row.args, 12, {11}, row.script);
        EXPECT_EQ(r.globals(11)["slow"], row.slow);
        EXPECT_EQ(r.globals(11)["fast"], row.fast);
    }
    // Frame 0 is the set-up itself, before any step.
    RaceRun r = race(kBase, {"--set", "a=12.5"}, 2, {0, 1});
    EXPECT_EQ(r.at(0)["frame"], 0);
    EXPECT_FLOAT_EQ(r.globals(0)["a"].get<float>(), 12.5f);
    EXPECT_GT(r.globals(1)["a"].get<float>(), 12.5f);
}

TEST(Desktop, KeysDriveThePedalsAndTheBackKeyInARace) {
    RaceRun r = race(kBase, {}, 130, {15, 35, 55, 75, 95, 125},
                     line(10, "key Right") + line(30, "keyup Right") + line(50, "key a") + line(70, "keyup a") +
                         line(90, "key Escape") + line(91, "keyup Escape") + line(120, "key Escape") +
                         line(121, "keyup Escape"));
    EXPECT_EQ(r.globals(15)["fast"], 1);
    EXPECT_EQ(r.layer(15)["accStreaks"], 1);
    EXPECT_EQ(r.layer(15)["smokeVisible"], true);
    EXPECT_EQ(r.globals(35)["fast"], 0);
    EXPECT_EQ(r.layer(35)["smokeVisible"], false);
    EXPECT_EQ(r.globals(55)["slow"], 1);
    EXPECT_EQ(r.globals(75)["slow"], 0);
    EXPECT_EQ(r.layer(95)["runState"], 1) << "Escape is the Back key: it pauses";
    EXPECT_EQ(r.layer(125)["runState"], 0);
    EXPECT_EQ(r.story(91, 91), (std::vector<std::string>{"log:yoooooooooooooo", "pause"}));
}

namespace {

// From the garage's title view through the track selection to the base race,
// with `press` and `step` lines for "press the focused button" and "page
// right"/"page left".
struct Presses {
    std::function<std::string(int)> press, right, left;
};

void startRaceFromTheGarage(const Presses& p, std::vector<std::string> extraArgs = {}) {
    std::string script = p.press(10)        // shows the focus, on play
                         + p.press(20)      // play: the garage view slides up
                         + line(25, "state @/title.json") + p.right(100) + line(110, "state @/paged.json") +
                         p.left(120) + p.press(140)  // select the first car: the track selection
                         + line(150, "state @/tracks.json") + p.right(160) + line(175, "state @/tracksPaged.json") +
                         p.left(180) + p.press(200)  // select the first circuit
                         + line(215, "state @/race.json");
    std::vector<std::string> args = {"--no-render", "--start", "garage", "--frames", "216"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    auto r = runGame(args, inFrameOrder(script));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.state("title.json")["layer"]["layerRaised"], 1);
    EXPECT_EQ(r.state("paged.json")["layer"]["currentCar"], 1);
    json tracks = r.state("tracks.json");
    EXPECT_EQ(tracks["screen"], "MainMenu");
    EXPECT_EQ(tracks["focus"], json::parse("[1036, 79]")) << "the focus starts on select";
    json paged = r.state("tracksPaged.json");
    EXPECT_EQ(paged["layer"]["currentTrack"], 1);
    EXPECT_EQ(paged["focus"], json::parse("[568, 50]")) << "a locked circuit: the focus moves to buy";
    json race = r.state("race.json");
    EXPECT_EQ(race["screen"], "Level1");
    bool chose = false;
    for (auto& e : r.trace()) chose = chose || (e["event"] == "store_write" && e["key"] == "CarChoose");
    EXPECT_TRUE(chose);
}

}  // namespace

TEST(Desktop, TheKeyboardReachesEveryGarageButton) {
    auto keys = [](const char* name) {
        return [name](int f) { return line(f, std::string("key ") + name) + line(f + 1, std::string("keyup ") + name); };
    };
    startRaceFromTheGarage({keys("Return"), keys("Right"), keys("Left")});

    // Arrows move the focus along the title buttons; Escape is Back there too.
    std::string script = line(10, "key Return") + line(11, "keyup Return") + line(12, "state @/0.json") +
                         line(20, "key Left") + line(21, "keyup Left") + line(22, "state @/1.json") +
                         line(30, "key Up") + line(31, "keyup Up") + line(32, "state @/2.json") +
                         line(40, "key Escape") + line(41, "keyup Escape");
    auto r = runGame({"--no-render", "--start", "garage", "--frames", "60"}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.state("0.json")["focus"], json::parse("[580, 70]")) << "play first";
    EXPECT_EQ(r.state("1.json")["focus"], json::parse("[430, 70]")) << "then credits, left of it";
    EXPECT_EQ(r.state("2.json")["focus"], json::parse("[1030, 560]")) << "up: the more-games button";
    bool ended = false;
    for (auto& event : r.trace()) ended = ended || event["event"] == "end";
    EXPECT_TRUE(ended) << "Escape on a fresh garage ends the game";
}

// The credits panel on the desktop: the keys' focus goes to its back arrow
// as it opens and stays there (the title buttons lie under the panel), and
// back to the credits button as it closes; Escape, Backspace or a pad's B
// close it as the back arrow does, while the phone's Back (and a script's
// `key back`) still end the game under it.
TEST(Desktop, TheCreditsTakeTheFocusAndTheDesktopKeysCloseThem) {
    auto key = [](int f, const std::string& name) { return line(f, "key " + name) + line(f + 1, "keyup " + name); };
    const json onBack = json::parse("[568, 70]"), onCredits = json::parse("[430, 70]");
    // Return shows the focus on play, Left moves it to credits, Return opens them.
    const std::string open = key(10, "Return") + key(20, "Left") + key(30, "Return") + line(35, "state @/open.json");
    const std::string wander = key(40, "Left") + key(50, "Up") + key(60, "Right") + key(70, "Down") +
                               line(75, "state @/wandered.json");
    struct Case {
        const char* name;
        std::string close;  // at frame 80
        bool ends;
    };
    const Case cases[] = {
        {"Escape", key(80, "Escape"), false},
        {"Backspace", key(80, "Backspace"), false},
        {"the pad's B", line(80, "pad down b") + line(81, "pad up b"), false},
        {"the back arrow, by Return", key(80, "Return"), false},
        {"the phone's Back", key(80, "AC_Back"), true},
        {"the script's Back", line(80, "key back"), true},
    };
    for (const Case& closing : cases) {
        SCOPED_TRACE(closing.name);
        auto r = runGame({"--no-render", "--start", "garage", "--frames", "100"},
                         inFrameOrder(open + wander + closing.close + line(90, "state @/closed.json")));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json opened = r.state("open.json");
        EXPECT_EQ(opened["layer"]["creditsShown"], 1);
        EXPECT_EQ(opened["focus"], onBack);
        EXPECT_EQ(r.state("wandered.json")["focus"], onBack) << "nothing else to go to under the panel";
        bool ended = false;
        for (auto& event : r.trace()) ended = ended || event["event"] == "end";
        EXPECT_EQ(ended, closing.ends);
        if (closing.ends) continue;
        json closed = r.state("closed.json");
        EXPECT_EQ(closed["layer"]["creditsShown"], 0);
        EXPECT_EQ(closed["layer"]["creditsPanel"], json::parse("[2000, 2000]"));
        EXPECT_EQ(closed["focus"], onCredits);
    }
    // Opened by a click, the panel still takes the focus: the first key shows it on the arrow.
    auto r = runGame({"--no-render", "--start", "garage", "--frames", "40"},
                     line(10, "down 430 570") + line(11, "up 430 570") + key(20, "Down") +
                         line(25, "state @/s.json"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.state("s.json")["focus"], onBack);
}

// On every screen and panel, wherever the arrows take it, the focus rests
// only on a button the player sees and could tap there: never on one hidden,
// out of the view or under a panel.
TEST(Desktop, TheFocusRestsOnlyOnButtonsInSight) {
    using Allowed = std::function<std::vector<json>(const json& state)>;
    auto points = [](std::vector<json> p) { return [p](const json&) { return p; }; };
    // A race button's window point as a view point.
    auto inView = [](Point p) { return json::array({p.x, 640 - p.y}); };
    // The carousels: home, and whichever of select and buy shows.
    auto carousel = [](json home, json select, json buy) {
        return [=](const json& s) {
            std::vector<json> out = {home};
            if (s["layer"]["visible"]["selectButton"] == true) out.push_back(select);
            if (s["layer"]["visible"]["lockButton"] == true) out.push_back(buy);
            return out;
        };
    };
    const std::vector<std::string> soon = {"--set", "a=359", "--set", "b=300"};
    RaceRun probe = race(kBase, soon, 3000, {});
    ASSERT_EQ(probe.gameOvers().size(), 1u);
    const long long over = probe.gameOvers().front() + 90;
    std::vector<std::string> raceOver = {"--start", "race1"};
    raceOver.insert(raceOver.end(), soon.begin(), soon.end());
    struct Walk {
        const char* name;
        std::vector<std::string> args;
        std::string prelude;
        long long from;  // the frame the walk starts at
        Allowed allowed;
    };
    const Walk walks[] = {
        {"the title view", {"--start", "garage"}, "", 10,
         points({{580, 70}, {300, 70}, {850, 70}, {1030, 560}, {430, 70}, {730, 70}})},
        {"the credits", {"--start", "garage"}, line(5, "down 430 570") + line(6, "up 430 570"), 10,
         points({{568, 70}})},
        {"the garage view", {"--start", "garage"}, line(5, "down 580 570") + line(6, "up 580 570"), 80,
         carousel({120, 540}, {1036, 79}, {568, 60})},
        {"the track selection", {"--start", "tracks"}, "", 10, carousel({100, 560}, {1036, 79}, {568, 50})},
        {"the pause panel", {"--start", "race1"}, line(5, "key back"), 10,
         points({inView(kResumeButton), inView(kPauseHomeButton)})},
        {"the result panel", raceOver, "", over,
         points({inView(kPlayButton), inView(kHomeButton), inView(kLeaderButton), inView(kShareButton),
                 inView(kRateButton)})},
    };
    const char* keys[] = {"Down", "Up", "Left", "Right", "Up", "Up", "Right", "Right", "Down",
                          "Left", "Left", "Left", "Down", "Right", "Up", "Left", "Down"};
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        std::string script = w.prelude;
        long long f = w.from;
        for (const char* k : keys) {
            script += line(f, std::string("key ") + k) + line(f + 1, std::string("keyup ") + k) +
                      line(f + 12, "state @/" + std::to_string(f) + ".json");
            f += 15;
        }
        std::vector<std::string> args = {"--no-render", "--frames", std::to_string(f)};
        args.insert(args.end(), w.args.begin(), w.args.end());
        auto r = runGame(args, inFrameOrder(script));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> seen;
        for (long long at = w.from; at < f; at += 15) {
            json s = r.state(std::to_string(at) + ".json");
            ASSERT_FALSE(s.is_null()) << "frame " << at;
            std::vector<json> ok = w.allowed(s);
            EXPECT_NE(std::find(ok.begin(), ok.end(), s["focus"]), ok.end()) << "frame " << at << ": " << s["focus"];
            seen.insert(s["focus"].dump());
        }
        EXPECT_EQ(seen.size() > 1, w.allowed(r.state(std::to_string(w.from) + ".json")).size() > 1)
            << "the arrows move the focus where there is more than one button";
    }
}

TEST(Desktop, AVirtualPadPressesAPedalAndStartsARaceFromTheGarage) {
    auto pad = [](const char* button) {
        return [button](int f) {
            return line(f, std::string("pad down ") + button) + line(f + 1, std::string("pad up ") + button);
        };
    };
    startRaceFromTheGarage({pad("a"), pad("dpright"), pad("leftshoulder")});

    RaceRun r = race(kBase, {}, 80, {15, 35, 45, 55, 75},
                     line(10, "pad down righttrigger") + line(30, "pad up righttrigger") + line(40, "pad down b") +
                         line(50, "pad up b") + line(60, "pad down start") + line(61, "pad up start"));
    EXPECT_EQ(r.globals(15)["fast"], 1);
    EXPECT_EQ(r.globals(35)["fast"], 0);
    EXPECT_EQ(r.globals(45)["slow"], 1) << "B is the brake in a race";
    EXPECT_EQ(r.globals(55)["slow"], 0);
    EXPECT_EQ(r.layer(75)["runState"], 1) << "Start is the Back key";
    EXPECT_NE(r.run.out.find("pad connected: "), std::string::npos) << r.run.out;
}

TEST(Desktop, TheFirstRaceHintShowsUntilTheFirstThrottleAndChangesNoMotion) {
    const std::string drive = line(40, "down 900 320") + line(80, "up 900 320") + line(90, "down 200 320") +
                              line(100, "up 200 320") + line(20, "shot @/before.png") + line(200, "shot @/after.png");
    const std::vector<long long> dumps = {30, 60, 120, 199};
    RaceRun first = race(kBase, {"--headless"}, 201, dumps, drive);
    std::string settings;
    std::getline(std::ifstream(first.run.path("data/settings.txt")), settings);
    EXPECT_EQ(settings, "firstRaceHintSeen 1");
    // A player who has seen it gets no hint; the race's motion is the same.
    std::string seen = testing_game::freshDir("hint-seen");
    std::filesystem::create_directories(seen + "/data");
    std::ofstream(seen + "/data/settings.txt") << "firstRaceHintSeen 1\n";
    RaceRun second = race(kBase, {"--headless"}, 201, dumps, drive, seen);
    for (long long f : dumps) EXPECT_EQ(raceValues(first, f), raceValues(second, f)) << "frame " << f;
    // The plate under "PAUSE" darkens the grass in the first race only, and
    // only until the throttle.
    auto shade = [](const std::string& file) {
        Png p = testing_game::readPng(file);
        testing_game::Pixel px = p.at(568, 640 - 44);
        return px.r + px.g + px.b;
    };
    EXPECT_LT(shade(first.run.path("before.png")) + 60, shade(second.run.path("before.png")));
    EXPECT_EQ(shade(first.run.path("after.png")), shade(second.run.path("after.png")));
}

// The window's size and whether it filled the screen come back at the next
// launch (the command line still decides when it says), and settings.txt is
// written only when a value changes; a damaged or impossible value gives its
// default and one warning, and the others still count.
TEST(Desktop, TheGameRemembersTheWindowAndWritesOnlyChanges) {
    namespace fs = std::filesystem;
    auto windowOf = [](const testing_game::Run& r) { return r.state("s.json")["window"]; };
    std::string dir = testing_game::freshDir("remembered");
    auto resized = runGame({"--headless", "--start", "garage", "--frames", "20"},
                           line(5, "resize 800 480") + line(10, "resize 900 500"), dir);
    ASSERT_EQ(resized.exitCode, 0) << resized.err;
    std::ifstream in(dir + "/data/settings.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "fullscreen 0\nwindowHeight 500\nwindowWidth 900\n");
    auto again = runGame({"--headless", "--start", "garage", "--frames", "3"}, line(2, "state @/s.json"), dir);
    EXPECT_EQ(windowOf(again), json::parse("[900, 500]"));
    auto told = runGame({"--headless", "--size", "640x400", "--start", "garage", "--frames", "3"},
                        line(2, "state @/s.json"), dir);
    EXPECT_EQ(windowOf(told), json::parse("[640, 400]")) << "--size wins";

    std::string damaged = testing_game::freshDir("remembered-damaged");
    fs::create_directories(damaged + "/data");
    std::ofstream(damaged + "/data/settings.txt") << "windowWidth wide\nwindowHeight 99999\nsoundOn 0\n";
    auto r = runGame({"--headless", "--start", "garage", "--frames", "3"}, line(2, "state @/s.json"), damaged);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(windowOf(r), json::parse("[1136, 640]"));
    EXPECT_EQ(r.state("s.json")["globals"]["musicValue"], false) << "the good line still counts";
    size_t warnings = 0;
    for (size_t at = r.err.find("SETTINGS:"); at != std::string::npos; at = r.err.find("SETTINGS:", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 2u) << r.err;
    EXPECT_NE(r.err.find("1 damaged line (the first is line 1)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("windowHeight 99999 is not 64 to 8192; using 640"), std::string::npos) << r.err;

    // 52 throttle presses in a first race: the hint's flag is written once.
    std::string presses;
    for (int i = 0; i < 52; ++i) presses += tap(20 + 6 * i, {900, 320});
    RaceRun first = race(kBase, {}, 20 + 6 * 52 + 5, {}, presses);
    int writes = 0;
    for (auto& ev : first.events)
        if (ev["event"] == "file_written" && ev["path"].get<std::string>().find("settings.txt") != std::string::npos)
            ++writes;
    EXPECT_EQ(writes, 1);
}

TEST(Desktop, BadScriptsAndOptionsSayWhatIsWrong) {
    std::string dir = testing_game::freshDir("bad-script");
    std::filesystem::create_directories(dir + "/folder");
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string says;
    };
    const Case cases[] = {
        {{}, "5 key back\n3 key back\n", "frame 3 comes after frame 5"},
        {{}, "99999999999999999999999 quit\n", "is not a frame number"},
        {{}, "1 key \x01\x02\xff\n", "\"\\x01\\x02\\xff\" is not a key name"},
        {{}, "1 \x1b[31mred\n", "unknown command \"\\x1b[31mred\""},
        {{}, "0 down 1 2\n", "frame 0 (before the first step) takes only state"},
        {{}, "1 pad down z\n", "is not a pad button"},
        {{}, "1 pad left a\n", "pad takes down|up BUTTON"},
        {{}, "1 resize 10 10\n", "resize takes W H"},
        {{}, "1 blur now\n", "blur takes no arguments"},
        {{}, "1 state " + std::string(5000, 'x') + "\n", "line 1: longer than 4096 bytes"},
        {{}, std::string("1 quit\n2 qu\0it\n", 15), "line 2: a NUL byte"},
        {{"--script", dir + "/folder"}, "", "not a regular file"},
        {{"--frames", "99999999999999999999999"}, "", "--frames 99999999999999999999999: expected a whole number"},
        {{"--frames", "-1"}, "", "--frames -1"},
        {{"--seed", "18446744073709551616"}, "", "--seed 18446744073709551616"},
        {{"--size", "4294967396x640"}, "", "--size 4294967396x640"},
        {{"--size", "100x64x"}, "", "--size 100x64x"},
        {{"--size", "\x1b[2J"}, "", "--size \\x1b[2J: expected WxH"},
        {{"--start", "\x1b]0;title\x07"}, "", "--start \\x1b]0;title\\x07: unknown screen"},
        {{"--\xc3\x28"}, "", "unknown option --\\xc3( (see --help)"},
        {{"--set", "a\x9b" "1m"}, "", "--set a\\x9b1m: expected NAME=VALUE"},
        {{"--store", "total=5"}, "", "--store total=5: expected KEY=VALUE, KEY one of Distance, HIGHSCORE"},
        {{"--store", "Distance"}, "", "--store Distance: expected KEY=VALUE"},
        {{"--store", "Distance=12x"}, "", "--store Distance=12x: expected a whole number from -2147483648"},
        {{"--store", "HIGHSCORE=2147483648"}, "", "--store HIGHSCORE=2147483648: expected a whole number"},
        {{"--script", dir + "/no\x1b"}, "", "cannot read script " + dir + "/no\\x1b: no such file"},
    };
    for (const Case& row : cases) {
        std::vector<std::string> args = {"--no-render", "--frames", "3"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        auto r = runGame(args, row.script);
        EXPECT_EQ(r.exitCode, 2) << row.says;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        for (char byte : r.err)
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << "raw byte " << int(byte) << " in " << row.says;
    }
    // Every option is in the help, --native included.
    auto help = runGame({"--help"});
    for (const char* o : {"--native", "--fullscreen", "--stretch", "--size", "--script", "--frames", "--seed"})
        EXPECT_NE(help.out.find(o), std::string::npos) << o;
}

// The hint's flag lives in our settings file, read like the other save files:
// a FIFO there neither blocks the race nor is written; a link is neither
// followed nor replaced, and what it points to keeps its bytes.
TEST(Desktop, ASettingsFileThatIsNotAPlainFileIsLeftAlone) {
    namespace fs = std::filesystem;
    const std::string throttle = line(40, "down 900 320") + line(80, "up 900 320");
    struct Case {
        const char* what;
        std::function<void(const std::string& data)> plant;
        const char* says;
        std::function<bool(const std::string& data)> untouched;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& data) { ASSERT_EQ(::mkfifo((data + "/settings.txt").c_str(), 0644), 0); },
         "settings.txt cannot be read (it is a FIFO", [](const std::string& data) { return fs::is_fifo(data + "/settings.txt"); }},
        {"a link",
         [](const std::string& data) {
             std::ofstream(data + "/../elsewhere.txt") << "firstRaceHintSeen 1\n";
             fs::create_symlink(data + "/../elsewhere.txt", data + "/settings.txt");
         },
         "settings.txt cannot be read (it is a symbolic link",
         [](const std::string& data) {
             std::ifstream in(data + "/../elsewhere.txt");
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             return fs::is_symlink(data + "/settings.txt") && text == "firstRaceHintSeen 1\n";
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::string dir = testing_game::freshDir("settings");
        fs::create_directories(dir + "/data");
        row.plant(dir + "/data");
        RaceRun r = race(kBase, {}, 120, {100}, throttle, dir);
        EXPECT_NE(r.run.err.find(row.says), std::string::npos) << r.run.err;
        EXPECT_EQ(r.layer(100)["speed"] > 0, true);
        EXPECT_TRUE(row.untouched(dir + "/data"));
    }
}

// The focus frame keeps all four sides on the picture, even round the play
// button, which stands at the view's bottom edge.
TEST(Desktop, TheFocusFrameStaysInsideTheView) {
    auto r = runGame({"--headless", "--start", "garage", "--frames", "13"},
                     line(10, "key Return") + line(11, "keyup Return") + line(12, "shot @/f.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Png png = testing_game::readPng(r.path("f.png"));
    auto white = [](testing_game::Pixel p) { return std::min({p.r, p.g, p.b}) >= 240; };
    int bottom = 0;
    for (int x = 540; x <= 620; ++x) bottom += white(png.at(x, png.height - 2));
    EXPECT_GT(bottom, 70) << "the frame's bottom side along the view's bottom row";
}
