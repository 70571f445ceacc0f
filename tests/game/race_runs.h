// What the race tests share: runs of a circuit's race with state dumps at chosen
// frames, what the trace says about sounds, services and log lines, where the
// screen halves and the panels' buttons are in window points, and a race built
// inside the test process for what only the layer's members show.
#pragma once

#include "run_game.h"

#include "app/game_state.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nodes.h"
#include "race/Level1.h"
#include "tracks/Level2.h"
#include "tracks/Level3.h"
#include "tracks/Level4.h"
#include "tracks/Level5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace race_runs {

using nlohmann::json;
using testing_game::Run;

// Window points (origin top left) of the default 1136 x 640 window.
inline const std::string kLeft = "284 320";
inline const std::string kRight = "852 320";
inline const std::string kMiddle = "568 320";

// An angle so large that adding any opponent's rate (at most 1.3 a frame)
// rounds back to it: the opponent stands still. It is 92 degrees on the ring,
// the far right of the opponents' ring, well away from the player's.
inline const std::string kStill = "33554612";
inline std::vector<std::string> opponentsStandStill() {
    return {"--set", "b=" + kStill, "--set", "c=" + kStill, "--set", "d=" + kStill, "--set", "e=" + kStill};
}

struct Point {
    float x, y;
};

// A circuit as the race tests drive it, in the default 1136 x 640 window (the
// tests' own numbers): its screen, and where its panels' buttons are.
struct Track {
    int number;             // 1..5
    std::string start;      // the --start screen
    std::string raceClass;  // the screen class in state dumps and traces
    float layerX;           // the race layer's x while racing
    float gameOverLayerX;   // and after the game over
    Point resultPanel;      // where the result panel comes in
    Point resultGroup;      // its button group, in the panel
    std::shared_ptr<eng::Scene> (*scene)();  // a new race, for races in the test process
    // Where the state dump shows the player's angle: the shared global a, or
    // the layer's own member.
    const char* angle = "a";
    bool ownState = false;
};
inline const Track kBase{1, "race1", "Level1", 100, 300, {-130, 10}, {75, 0}, &Level1::createScene};
inline const Track kSnow{2, "race2", "Level2", 0, -50, {150, 10}, {75, -10}, &Level2::createScene};
inline const Track kWater{3, "race3", "Level3", 0, 20, {50, 0}, {100, 7.5f}, &Level3::createScene, "angle", true};
inline const Track kDesert{4, "race4", "Level4", 0, 0, {100, 0}, {75, 7.5f}, &Level4::createScene, "angle", true};
inline const Track kGreen{5, "race5", "Level5", 0, 0, {100, 0}, {75, 7.5f}, &Level5::createScene};

// The result panel's buttons after a game over (the layer's scale is 1 in the
// default window), and the pause panel's while the panel stands at (0, 10)
// with its group at (75, 0).
inline Point resultButton(const Track& t, float groupX, float groupY) {
    return {t.gameOverLayerX + t.resultPanel.x + t.resultGroup.x + groupX,
            640 - (t.resultPanel.y + t.resultGroup.y + groupY)};
}
inline Point pauseButton(const Track& t, float groupX, float groupY) { return {t.layerX + 0 + 75 + groupX, 640 - (10 + groupY)}; }
inline const Point kPlayButton = resultButton(kBase, 400, 70);
inline const Point kHomeButton = resultButton(kBase, 120, 70);
inline const Point kLeaderButton = resultButton(kBase, 250, 70);
inline const Point kShareButton = resultButton(kBase, 550, 70);
inline const Point kRateButton = resultButton(kBase, 680, 70);
inline const Point kResumeButton = pauseButton(kBase, 540, 60);
inline const Point kPauseHomeButton = pauseButton(kBase, 410, 60);

// A tap: down at `frame`, up on the next.
inline std::string tap(long long frame, Point p) {
    std::ostringstream s;
    s << frame << " down " << p.x << " " << p.y << "\n" << frame + 1 << " up " << p.x << " " << p.y << "\n";
    return s.str();
}
inline std::string line(long long frame, const std::string& command) {
    return std::to_string(frame) + " " + command + "\n";
}

using testing_game::inFrameOrder;

inline std::vector<long long> frames(long long from, long long to, long long stride = 1) {
    std::vector<long long> out;
    for (long long f = from; f <= to; f += stride) out.push_back(f);
    return out;
}

struct RaceRun {
    Run run;
    std::map<long long, json> states;
    std::vector<json> events;

    const json& at(long long frame) const {
        static const json none;
        auto it = states.find(frame);
        EXPECT_NE(it, states.end()) << "no state dump at frame " << frame;
        return it == states.end() ? none : it->second;
    }
    const json& globals(long long frame) const { return at(frame)["globals"]; }
    const json& layer(long long frame) const { return at(frame)["layer"]; }
    // The player's angle where the track keeps it.
    float angle(const Track& t, long long frame) const {
        return (t.ownState ? layer(frame) : globals(frame))[t.angle].get<float>();
    }

    // Frames of the events named `event` whose `field` is `value` (any, if empty).
    std::vector<long long> when(const std::string& event, const std::string& field = "",
                                const std::string& value = "") const {
        std::vector<long long> out;
        for (auto& e : events)
            if (e["event"] == event && (field.empty() || (e.contains(field) && e[field] == value)))
                out.push_back(e["frame"].get<long long>());
        return out;
    }
    std::vector<long long> effects(const std::string& file) const { return when("effect_played", "file", file); }
    std::vector<long long> services(const std::string& name) const { return when("service", "name", name); }
    // The frame of each game over: the leaderboard hears of every one.
    std::vector<long long> gameOvers() const { return services("submitScore"); }
    // What happened from frame `from` to `to`, in order, as short texts:
    // "effect:FILE", "store:KEY=VALUE", "flush", "service:NAME", "log:LINE",
    // "scene:NAME", "pause", "resume".
    std::vector<std::string> story(long long from, long long to) const {
        std::vector<std::string> out;
        for (auto& e : events) {
            long long f = e["frame"].get<long long>();
            if (f < from || f > to) continue;
            std::string name = e["event"];
            if (name == "effect_played") out.push_back("effect:" + e["file"].get<std::string>());
            else if (name == "store_write")
                out.push_back("store:" + e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
            else if (name == "store_flush") out.push_back("flush");
            else if (name == "service") out.push_back("service:" + e["name"].get<std::string>());
            else if (name == "log") out.push_back("log:" + e["line"].get<std::string>());
            else if (name == "scene_replaced") out.push_back("scene:" + e["scene"].get<std::string>());
            else if (name == "pause" || name == "resume") out.push_back(name);
        }
        return out;
    }
};

// Runs a race of `track` (the game opens on the splash otherwise) without
// drawing (unless `args` has --headless), with `args`, the script lines and a state dump at each frame of
// `dumps`; stops after `length` frames.
inline RaceRun race(const Track& track, std::vector<std::string> args, long long length,
                    const std::vector<long long>& dumps, const std::string& script = "", const std::string& dir = "") {
    std::string text = script;
    for (long long f : dumps) text += line(f, "state @/s" + std::to_string(f) + ".json");
    args.insert(args.begin(), {"--start", track.start, "--frames", std::to_string(length)});
    if (std::find(args.begin(), args.end(), "--headless") == args.end()) args.insert(args.begin(), "--no-render");
    RaceRun r;
    r.run = testing_game::runGame(args, inFrameOrder(text), dir);
    EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
    for (long long f : dumps) {
        json s = r.run.state("s" + std::to_string(f) + ".json");
        if (!s.is_null()) r.states[f] = std::move(s);
    }
    r.events = r.run.trace();
    return r;
}

// Where a car at `angle` degrees stands on a ring.
inline Point onRing(double angle, Point centre, double radius) {
    double rad = angle * M_PI / 180.0;
    return {float(centre.x + radius * std::sin(rad)), float(centre.y + radius * std::cos(rad))};
}

// A race inside the test process, for what only the layer's members show
// (trails, contacts of chosen bodies, sets of several touches): the base race
// unless a fixture says otherwise. The director steps it frame by frame; its
// trace goes to a file of its own.
class RaceInProcess : public ::testing::Test {
protected:
    virtual const Track& track() const { return kBase; }
    void SetUp() override { startRace(); }
    // A new race in a fresh data folder, with the globals a race does not
    // reset put back to their launch values.
    void startRace() {
        dir_ = testing_game::freshDir("race-in-process");
        eng::setWritableDir(dir_ + "/data");
        eng::trace::open(traceFile());
        eng::Director& director = eng::Director::get();
        director.assets().setRoot(LAPTAP_ASSET_DIR);
        director.setWindowSize({1136, 640}, {1136, 640});
        if (director.isPaused()) director.resume();
        a = b = c = d = e = 0;
        carSelected = 0;
        totalRounds = 0;
        musicValue = true;
        director.runWithScene(track().scene());
        race = dynamic_cast<RaceLayer*>(director.runningScene()->screenLayer());
        ASSERT_NE(race, nullptr);
    }
    void TearDown() override {
        eng::Director& director = eng::Director::get();
        if (director.isPaused()) director.resume();
        auto blank = eng::Scene::create();
        blank->addChild(eng::Layer::create());
        director.replaceScene(blank);
        eng::trace::close();
        eng::setWritableDir("");
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) eng::Director::get().step();
    }
    // A set of touches at window points (origin top left), delivered at once.
    static std::vector<eng::Touch> touches(std::initializer_list<Point> points) {
        std::vector<eng::Touch> out;
        int id = 1;
        for (Point p : points) {
            eng::Vec2 at{p.x, 640 - p.y};
            out.push_back({id++, at, at});
        }
        return out;
    }
    // How often `file` has played so far (the trace is flushed event by event).
    int played(const std::string& file) const {
        int n = 0;
        std::ifstream in(traceFile());
        for (std::string l; std::getline(in, l);) {
            json ev = json::parse(l);
            if (ev["event"] == "effect_played" && ev["file"] == file) ++n;
        }
        return n;
    }
    std::string traceFile() const { return dir_ + "/trace.jsonl"; }
    size_t childCount() const { return race->children().size(); }

    RaceLayer* race = nullptr;

private:
    std::string dir_;
};

}  // namespace race_runs
