// The sound generator's small synthesiser: mono float buffers, band-limited
// oscillators, filters, envelopes, levelling and the WAV and MP3 encoders.
// Times are in seconds, frequencies in Hz, levels in dBFS unless a name says
// otherwise. Noise comes only from gen::Rng, so every render is repeatable.
#pragma once

#include "gen.h"

#include <cstdint>
#include <vector>

namespace gen::snd {

constexpr int kEffectRate = 44100;
constexpr int kMusicRate = 22050;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// One channel of samples in [-1, 1] at a fixed rate.
struct Wave {
    int rate = kEffectRate;
    std::vector<float> s;

    Wave() = default;
    Wave(int sampleRate, float seconds);
    float seconds() const { return float(s.size()) / float(rate); }
    int at(float t) const { return int(t * float(rate) + 0.5f); }
    // Adds src into this wave starting at time t (src must share the rate).
    void mix(const Wave& src, float t, float gain = 1.0f);
};

float noteHz(float midiNote);  // 69 = A4 = 440 Hz
float dbToGain(float db);
float gainToDb(float gain);

// Band-limited oscillators (PolyBLEP): phase in cycles, advanced by the caller.
float polyBlep(float phase, float inc);
float sawBl(float phase, float inc);
float squareBl(float phase, float inc, float duty = 0.5f);
float triangle(float phase);

// State-variable filter, retunable every sample; q 0.707 is flat.
class Svf {
public:
    void set(float cutoffHz, float q, int rate);
    // Returns the low-pass output; band() and high() hold the other two.
    float run(float x);
    float low() const { return low_; }
    float band() const { return band_; }
    float high() const { return high_; }

private:
    float g_ = 0.1f, k_ = 1.4f, a1_ = 0.9f;
    float ic1_ = 0, ic2_ = 0;
    float low_ = 0, band_ = 0, high_ = 0;
};

// One-pole low-pass; high-pass is x minus it.
class OnePole {
public:
    void set(float cutoffHz, int rate);
    float low(float x) { return y_ += a_ * (x - y_); }
    float high(float x) { return x - low(x); }
    float state() const { return y_; }

private:
    float a_ = 0.1f, y_ = 0;
};

// Phase accumulator for a sine whose frequency changes every sample.
struct SineOsc {
    float ph = 0;
    float run(float hz, int rate);
};

// White noise in [-1, 1) from a seeded generator.
class Noise {
public:
    explicit Noise(uint64_t seed) : rng_(seed) {}
    float white() { return rng_.uniform() * 2.0f - 1.0f; }
    float range(float lo, float hi) { return rng_.range(lo, hi); }
    float uniform() { return rng_.uniform(); }

private:
    Rng rng_;
};

// Attack-decay envelope: linear rise over `attack`, then exp decay with time
// constant `decay`. t is the time since the note began.
float adEnv(float t, float attack, float decay);

// A short low thump whose pitch drops from fromHz to toHz, added into w at
// t0: the weight under hits and chords.
void thump(Wave& w, float t0, float fromHz, float toHz, float amp, float decay);

// Raised-cosine fades at both ends (no click on start or stop).
void fadeEdges(Wave& w, float inSec, float outSec);
// Subtracts the mean, then a gentle high-pass; leaves no DC behind.
void removeDc(Wave& w, float cutoffHz = 20.0f);
// Soft saturation that keeps |x| below ceiling and is nearly linear under knee.
void softLimit(Wave& w, float ceiling, float knee);

struct Measure {
    float peakDb = -120, rmsDb = -120, loudDb = -120, dc = 0;
};
// loudDb: the loudest 100 ms window's RMS after a 120 Hz high-pass (small
// speakers barely carry the bass, so it should not count towards loudness).
Measure measure(const Wave& w);

// Scales the wave so its loudness hits loudDb, then limits it so its peak
// stays at or below peakDb. Throws if that would crush it by more than 6 dB.
void level(Wave& w, float loudDb, float peakDb);

// 16-bit PCM WAV, mono.
std::vector<uint8_t> encodeWav(const Wave& w);
// Constant-rate MP3 with its gapless Info frame and no tag.
std::vector<uint8_t> encodeMp3(const Wave& w, int kbps);

// The crash, "res/accident.wav", before levelling.
Wave crashSound();

// The garage and race music: a loop of whole bars at kMusicRate whose last
// sample runs straight into its first.
Wave renderMusic();

}  // namespace gen::snd
