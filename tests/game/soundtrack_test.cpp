// The sound a player hears: a lap recorded through SDL's disk audio driver,
// paced to real time, holds the brake squeal and the coin chime where the
// trace says they were played.
#include "run_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Times (s) where a sound starts: the left channel's 10 ms loudness rises
// through `threshold` after at least 0.3 s under it.
std::vector<double> onsets(const std::vector<int16_t>& stereo, double threshold) {
    const size_t window = 441;
    std::vector<double> out;
    bool loud = false;
    double lastLoud = -1;
    for (size_t i = 0; i + window <= stereo.size() / 2; i += window) {
        double acc = 0;
        for (size_t j = i; j < i + window; ++j) acc += double(stereo[2 * j]) * stereo[2 * j];
        bool now = std::sqrt(acc / window) > threshold;
        double t = double(i) / 44100;
        // A dip inside one sound (under 0.3 s) is not a new one.
        if (now && !loud && (out.empty() || t - lastLoud > 0.3)) out.push_back(t);
        if (now) lastLoud = t;
        loud = now;
    }
    return out;
}

}  // namespace

TEST(Soundtrack, BrakeSquealAndCoinChimeAtTheirFrames) {
    std::string dir = testing_game::freshDir("sound");
    std::string raw = dir + "/sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    auto r = testing_game::runGame({"--headless", "--realtime", "--start", "race1"}, "60 down 200 300\n75 up 200 300\n330 quit\n", dir);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    long brakeFrame = -1, coinFrame = -1;
    for (auto& ev : r.trace()) {
        if (ev["event"] != "effect_played") continue;
        if (ev["file"] == "res/brakesShort.mp3") brakeFrame = ev["frame"];
        if (ev["file"] == "res/Collect.wav") coinFrame = ev["frame"];
    }
    ASSERT_EQ(brakeFrame, 60);
    ASSERT_GT(coinFrame, brakeFrame);

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 44100u * 2 * 4) << "a lap's worth of sound";

    // The race plays nothing else: exactly two sounds start, as far apart as
    // their frames (the device's buffer allows a little slack).
    auto starts = onsets(samples, 500);
    ASSERT_EQ(starts.size(), 2u);
    double apart = starts[1] - starts[0];
    EXPECT_NEAR(apart, (coinFrame - brakeFrame) / 60.0, 0.1);
}
