// The generated sounds, heard the way the game hears them: decoded by
// SDL2_mixer into a 44.1 kHz stereo device, plus the raw files' formats and
// the music's loop seam.
#include "loudness.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using loudness::loudestWindowDb;
using loudness::toDb;

const std::string kDir = LAPTAP_ASSET_DIR;
constexpr double kPeakCeiling = 0.8913;  // -1 dBFS

struct SoundCase {
    const char* file;
    double minSec, maxSec;
    bool effect;  // evened out with the other effects
    int copies;   // how many play on top of each other
};

// Lengths come from where each sound plays: the splash's wind-up must last
// until the hammer strikes at 1.8 s, the studio sting carries the name's
// flicker (0.9 s) and hold.
const SoundCase kSounds[] = {
    {"res/little.wav", 0.02, 0.15, true, 1},
    {"res/Collect.wav", 0.2, 0.6, true, 1},
    {"res/accSoundNew.mp3", 0.7, 1.4, true, 1},
    {"res/brakesShort.mp3", 0.2, 0.9, true, 1},
    {"res/accident.wav", 0.5, 1.5, true, 2},
    {"res/start.mp3", 0.3, 1.5, true, 1},
    {"res/carUnlock.mp3", 0.5, 2.0, true, 1},
    {"res/trackUnlockSound.mp3", 0.5, 2.0, true, 1},
    {"res/lockSound.wav", 0.15, 0.6, true, 1},
    {"funBg.mp3", 1.8, 2.6, true, 1},
    {"explosionLogo.wav", 0.5, 1.2, true, 1},
    {"rockon.mp3", 1.4, 2.2, true, 1},
    {"res/havrel.wav", 45.0, 90.0, false, 1},
};

struct Decoded {
    double seconds = 0, peak = 0, dc = 0, first = 0, last = 0, loudDb = -200;
};

class Sounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        Mix_QuerySpec(&rate_, &format_, &channels_);
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_Quit();
    }

    static bool decode(const std::string& rel, Decoded& d) {
        Mix_Chunk* chunk = Mix_LoadWAV((kDir + "/" + rel).c_str());
        if (!chunk) return false;
        const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
        const size_t frames = chunk->alen / 2 / size_t(channels_);
        std::vector<double> mono(frames);
        double sum = 0;
        for (size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels_; ++c) {
                const double v = pcm[f * size_t(channels_) + size_t(c)] / 32768.0;
                d.peak = std::max(d.peak, std::fabs(v));
                sum += v;
                mono[f] += v / channels_;
            }
        }
        Mix_FreeChunk(chunk);
        d.seconds = double(frames) / rate_;
        d.dc = frames ? sum / double(frames * size_t(channels_)) : 0;
        d.first = frames ? std::fabs(mono.front()) : 0;
        d.last = frames ? std::fabs(mono.back()) : 0;
        d.loudDb = loudestWindowDb(mono, rate_);
        return true;
    }

    static inline int rate_ = 0, channels_ = 0;
    static inline Uint16 format_ = 0;
};

TEST_F(Sounds, EverySoundLoadsAndMeetsTheLevelAndLengthBar) {
    ASSERT_EQ(format_, AUDIO_S16SYS);
    // The crash ends the run: it is meant to stand out, so it is left out of
    // the evenness and must top every other effect instead.
    const std::string crash = "res/accident.wav";
    double crashLoudness = -200;
    std::vector<double> effectLoudness;
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.file);
        Decoded d;
        ASSERT_TRUE(decode(c.file, d)) << Mix_GetError();
        EXPECT_LE(d.peak * c.copies, kPeakCeiling) << "peak " << toDb(d.peak * c.copies) << " dBFS";
        EXPECT_LT(std::fabs(d.dc), 1e-3);
        EXPECT_GE(d.seconds, c.minSec);
        EXPECT_LE(d.seconds, c.maxSec);
        // No click where a sound starts or stops: both ends near silence.
        EXPECT_LT(toDb(d.first), -40.0);
        if (c.effect) {
            EXPECT_LT(toDb(d.last), -40.0);
            const double heard = d.loudDb + toDb(c.copies);
            if (c.file == crash) crashLoudness = heard;
            else effectLoudness.push_back(heard);
        }
    }
    // One effect should not jump out over the others.
    std::sort(effectLoudness.begin(), effectLoudness.end());
    const double median = effectLoudness[effectLoudness.size() / 2];
    for (double l : effectLoudness) EXPECT_NEAR(l, median, 4.5);
    EXPECT_GE(crashLoudness, effectLoudness.back() + 3) << "the crash is not the loudest effect";
}

std::vector<uint8_t> readFile(const std::string& rel) {
    std::ifstream in(kDir + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The loader sniffs content, so a WAV misnamed .mp3 would still play; check
// the bytes are what the names say.
TEST(SoundFiles, FormatsMatchTheirNames) {
    for (const SoundCase& c : kSounds) {
        const std::string file = c.file;
        SCOPED_TRACE(file);
        const std::vector<uint8_t> b = readFile(file);
        ASSERT_GT(b.size(), 128u);
        if (file.ends_with(".mp3")) {
            EXPECT_EQ(b[0], 0xFF);  // an MPEG frame right away: no ID3v2 tag in front
            EXPECT_EQ(b[1] & 0xE0, 0xE0);
            EXPECT_NE(std::string(b.end() - 128, b.end() - 125), "TAG");
        } else {
            SDL_AudioSpec spec;
            Uint8* data = nullptr;
            Uint32 len = 0;
            SDL_RWops* rw = SDL_RWFromConstMem(b.data(), int(b.size()));
            ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &spec, &data, &len), nullptr) << SDL_GetError();
            SDL_FreeWAV(data);
            EXPECT_EQ(spec.format, AUDIO_S16LSB);
            EXPECT_EQ(spec.freq, c.effect ? 44100 : 22050);
        }
    }
}

// The music repeats under every screen: the step from its last sample to its
// first must look like the steps inside it, in slope and in curvature.
TEST(SoundFiles, MusicLoopJoinsWithoutAJump) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 len = 0;
    ASSERT_NE(SDL_LoadWAV((kDir + "/res/havrel.wav").c_str(), &spec, &data, &len), nullptr) << SDL_GetError();
    ASSERT_EQ(spec.format, AUDIO_S16LSB);
    ASSERT_EQ(spec.channels, 1);
    std::vector<double> s(len / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = reinterpret_cast<const int16_t*>(data)[i] / 32768.0;
    SDL_FreeWAV(data);
    const size_t n = s.size();
    ASSERT_GT(n, 1000u);
    auto at = [&](long i) { return s[size_t((i % long(n) + long(n)) % long(n))]; };

    std::vector<double> steps, bends;
    for (long i = 2; i < long(n); ++i) {
        steps.push_back(std::fabs(at(i) - at(i - 1)));
        bends.push_back(std::fabs(at(i) - 2 * at(i - 1) + at(i - 2)));
    }
    auto percentile = [](std::vector<double> v, double p) {
        std::nth_element(v.begin(), v.begin() + long(p * double(v.size())), v.end());
        return v[size_t(p * double(v.size()))];
    };
    // The seam step, and the two bends that straddle it, must be no bigger
    // than nine in ten of those inside.
    const double typicalStep = percentile(steps, 0.9), typicalBend = percentile(bends, 0.9);
    EXPECT_LE(std::fabs(at(0) - at(-1)), typicalStep);
    EXPECT_LE(std::fabs(at(0) - 2 * at(-1) + at(-2)), typicalBend);
    EXPECT_LE(std::fabs(at(1) - 2 * at(0) + at(-1)), typicalBend);
}

}  // namespace
