// What the menu and flow tests share: scripts of taps on layout spots for a
// window of any size, data folders seeded with a store and unlock files, and
// what the trace and the save files say after a run of the real binary.
#pragma once

#include "run_game.h"

#include "engine/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace menu_runs {

using nlohmann::json;
using testing_game::Run;

// A point of a screen's 1136 x 640 layout; the garage view's y is below 0.
struct Spot {
    float x, y;
};

struct Window {
    int width = 1136, height = 640;
    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
    // Script points, origin top left; a garage-view spot is seen with the layer raised.
    std::string at(Spot s) const {
        auto [px, py] = testing_game::fittedView(width, height).at(s.x, s.y < 0 ? s.y + 640 : s.y);
        return std::to_string(px) + " " + std::to_string(py);
    }
};

// A script built a line at a time.
class Script {
public:
    explicit Script(Window w = {}) : window_(w) {}
    // Down at `frame`, up on the next.
    Script& tap(int frame, Spot s) {
        text_ << frame << " down " << window_.at(s) << "\n" << frame + 1 << " up " << window_.at(s) << "\n";
        return *this;
    }
    Script& back(int frame) { return line(frame, "key back"); }
    Script& state(int frame, const std::string& file) { return line(frame, "state @/" + file); }
    Script& shot(int frame, const std::string& file) { return line(frame, "shot @/" + file); }
    Script& line(int frame, const std::string& command) {
        text_ << frame << " " << command << "\n";
        return *this;
    }
    std::string str() const { return testing_game::inFrameOrder(text_.str()); }

private:
    Window window_;
    std::stringstream text_;
};

// A run folder whose data folder already holds a store with `keys` and the
// unlock `files` by name ("vehicles.txt", "character.txt").
inline std::string seededDir(const std::map<std::string, int>& keys,
                             const std::map<std::string, std::string>& files = {}) {
    namespace fs = std::filesystem;
    std::string dir = testing_game::freshDir("menu");
    fs::create_directories(dir + "/data");
    if (!keys.empty()) {
        eng::Store store({dir + "/data/store.txt"});
        for (auto& [k, v] : keys) store.set(k, v);
        EXPECT_TRUE(store.flush());
    }
    for (auto& [name, text] : files) std::ofstream(dir + "/data/" + name) << text;
    return dir;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A key of the run's store as a relaunch would read it; -1 when it is missing.
inline int storedKey(const std::string& dir, const std::string& key) {
    eng::Store store({dir + "/data/store.txt"});
    return store.get(key, -1);
}

inline std::vector<json> events(const Run& run, const std::string& name) {
    std::vector<json> out;
    for (auto& e : run.trace())
        if (e["event"] == name) out.push_back(e);
    return out;
}

inline std::vector<std::string> effectsPlayed(const Run& run) {
    std::vector<std::string> out;
    for (auto& e : events(run, "effect_played")) out.push_back(e["file"]);
    return out;
}

inline bool ended(const Run& run) { return !events(run, "end").empty(); }

}  // namespace menu_runs
