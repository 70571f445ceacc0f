// What the race tests share: runs of the base race with state dumps at chosen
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

#include <gtest/gtest.h>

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

// The result panel's buttons after a game over, in the panel's button group.
// The race layer stands at x 300, the panel at (-130, 10) in it and the group
// at (75, 0) in the panel; the layer's scale is 1 in the default window.
struct Point {
    float x, y;
};
inline Point resultButton(float groupX, float groupY) { return {300 - 130 + 75 + groupX, 640 - (10 + groupY)}; }
// The pause panel's buttons while the race layer stands at x 100 and the
// panel at (0, 10).
inline Point pauseButton(float groupX, float groupY) { return {100 + 0 + 75 + groupX, 640 - (10 + groupY)}; }
inline const Point kPlayButton = resultButton(400, 70);
inline const Point kHomeButton = resultButton(120, 70);
inline const Point kLeaderButton = resultButton(250, 70);
inline const Point kShareButton = resultButton(550, 70);
inline const Point kRateButton = resultButton(680, 70);
inline const Point kResumeButton = pauseButton(540, 60);
inline const Point kPauseHomeButton = pauseButton(410, 60);

// A tap: down at `frame`, up on the next.
inline std::string tap(long long frame, Point p) {
    std::ostringstream s;
    s << frame << " down " << p.x << " " << p.y << "\n" << frame + 1 << " up " << p.x << " " << p.y << "\n";
    return s.str();
}
inline std::string line(long long frame, const std::string& command) {
    return std::to_string(frame) + " " + command + "\n";
}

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

// Runs the base race (the game opens on the splash otherwise) without drawing,
// with `args`, the script lines
// and a state dump at each frame of `dumps`; stops after `length` frames.
inline RaceRun race(std::vector<std::string> args, long long length, const std::vector<long long>& dumps,
                    const std::string& script = "", const std::string& dir = "") {
    std::string text = script;
    for (long long f : dumps) text += line(f, "state @/s" + std::to_string(f) + ".json");
    args.insert(args.begin(), {"--no-render", "--start", "race1", "--frames", std::to_string(length)});
    RaceRun r;
    r.run = testing_game::runGame(args, text, dir);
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

// A base race inside the test process, for what only the layer's members
// show (trails, contacts of chosen bodies, sets of several touches). The
// director steps it frame by frame; its trace goes to a file of its own.
class RaceInProcess : public ::testing::Test {
protected:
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
        director.runWithScene(Level1::createScene());
        race = dynamic_cast<Level1*>(director.runningScene()->screenLayer());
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

    Level1* race = nullptr;

private:
    std::string dir_;
};

}  // namespace race_runs
