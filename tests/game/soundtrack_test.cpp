// The sound a player hears, recorded through SDL's disk audio driver in runs
// paced to real time: a lap holds the brake squeal and the coin chime where
// the trace says they were played, and the crash (two copies at once) is the
// loudest moment of a race, well over the throttle, and never clips.
#include "loudness.h"
#include "run_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// A race with `args` and `script`, heard: the run and its 44.1 kHz stereo mix.
struct Heard {
    testing_game::Run run;
    std::vector<int16_t> samples;  // left, right, left, ...
};
Heard record(const std::vector<std::string>& args, const std::string& script) {
    Heard h;
    std::string dir = testing_game::freshDir("sound");
    std::string raw = dir + "/sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::vector<std::string> all = {"--headless", "--realtime", "--start", "race1"};
    all.insert(all.end(), args.begin(), args.end());
    h.run = testing_game::runGame(all, script, dir);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    h.samples.resize(bytes.size() / 2);
    std::memcpy(h.samples.data(), bytes.data(), h.samples.size() * 2);
    return h;
}

// Both channels' mean, in [-1, 1], from `from` seconds on for `seconds`.
std::vector<double> mono(const std::vector<int16_t>& stereo, double from, double seconds) {
    std::vector<double> out;
    for (size_t f = size_t(from * 44100); f < size_t((from + seconds) * 44100) && 2 * f + 1 < stereo.size(); ++f)
        out.push_back((stereo[2 * f] + stereo[2 * f + 1]) / 65536.0);
    return out;
}

double rmsDb(const std::vector<double>& x) {
    double acc = 0;
    for (double v : x) acc += v * v;
    return loudness::toDb(std::sqrt(acc / double(std::max<size_t>(1, x.size()))));
}

}  // namespace

TEST(Soundtrack, BrakeSquealAndCoinChimeAtTheirFrames) {
    Heard h = record({}, "60 down 200 300\n75 up 200 300\n330 quit\n");
    const auto& r = h.run;
    ASSERT_EQ(r.exitCode, 0) << r.err;

    long brakeFrame = -1, coinFrame = -1;
    for (auto& ev : r.trace()) {
        if (ev["event"] != "effect_played") continue;
        if (ev["file"] == "res/brakesShort.mp3") brakeFrame = ev["frame"];
        if (ev["file"] == "res/Collect.wav") coinFrame = ev["frame"];
    }
    ASSERT_EQ(brakeFrame, 60);
    ASSERT_GT(coinFrame, brakeFrame);
    const std::vector<int16_t>& samples = h.samples;
    ASSERT_GT(samples.size(), 44100u * 2 * 4) << "a lap's worth of sound";

    // The race plays nothing else: exactly two sounds start, as far apart as
    // their frames (the device's buffer allows a little slack).
    auto starts = onsets(samples, 500);
    ASSERT_EQ(starts.size(), 2u);
    double apart = starts[1] - starts[0];
    EXPECT_NEAR(apart, (coinFrame - brakeFrame) / 60.0, 0.1);
}

// The coin's chime near the end of the first lap, a tap of the throttle, then
// the player's car meets opponent 1 (switched on by that lap) well after the
// whoosh has died away.
TEST(Soundtrack, TheCrashIsTheLoudestMomentAndNeverClips) {
    const long long kThrottle = 60;
    Heard h = record({"--set", "a=300", "--set", "b=30"}, "60 down 852 320\n64 up 852 320\n270 quit\n");
    ASSERT_EQ(h.run.exitCode, 0) << h.run.err;
    std::vector<long long> whoosh, crash;
    for (auto& ev : h.run.trace()) {
        if (ev["event"] != "effect_played") continue;
        if (ev["file"] == "res/accSoundNew.mp3") whoosh.push_back(ev["frame"]);
        if (ev["file"] == "res/accident.wav") crash.push_back(ev["frame"]);
    }
    ASSERT_EQ(whoosh, std::vector<long long>{kThrottle});
    ASSERT_EQ(crash.size(), 2u) << "the contact's copy and the shake's";
    ASSERT_EQ(crash[0], crash[1]);
    ASSERT_GT(crash[0], kThrottle + 80) << "the crash must come well after the whoosh";

    // The crash starts after a silence, so it is the recording's last onset;
    // the whoosh began as many frames before it as the trace says.
    auto starts = onsets(h.samples, 500);
    ASSERT_GE(starts.size(), 2u);
    const double crashAt = starts.back(), whooshAt = crashAt - double(crash[0] - kThrottle) / 60;

    const double whooshLoud = loudness::loudestWindowDb(mono(h.samples, whooshAt, 1.0), 44100);
    const double crashLoud = loudness::loudestWindowDb(mono(h.samples, crashAt, 1.4), 44100);
    const double whooshRms = rmsDb(mono(h.samples, whooshAt, 0.5)), crashRms = rmsDb(mono(h.samples, crashAt, 0.5));
    int peak = 0;
    for (int16_t v : h.samples) peak = std::max(peak, std::abs(int(v)));
    const double peakDb = loudness::toDb(peak / 32768.0);
    std::printf("heard: crash %.1f dB (loudest 100 ms), %.1f dB RMS over 0.5 s; whoosh %.1f dB, %.1f dB RMS; peak %.1f dBFS\n",
                crashLoud, crashRms, whooshLoud, whooshRms, peakDb);
    EXPECT_GE(crashLoud, whooshLoud + 4) << "the crash must stand out over the throttle";
    EXPECT_GE(crashRms, whooshRms + 2);
    EXPECT_LE(peakDb, -1.0) << "two copies at once still fit under -1 dBFS";
}
