// "res/accident.wav": the crash that ends the run, the loudest moment of a
// race. It is dense rather than peaky, so it carries on a phone's speaker: a
// hard crack over a low thump, about 0.4 s of metal crumpling through the
// body's ringing modes, glass bursting and its shards falling, then scraping
// and loose bits rattling down for a second more. The race plays it twice at
// once (the contact and the shake), so genSounds levels one copy 6 dB under
// where the pair should land.
#include "sounds_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace gen::snd {

namespace {

// Noise through one resonant band, shaped by an envelope of the time since
// `t0`, added into w.
template <class Env>
void band(Wave& w, Noise& noise, float t0, float len, float hz, float q, float amp, Env env) {
    Svf f;
    f.set(hz, q, w.rate);
    const long start = w.at(t0), n = w.at(len);
    for (long i = 0; i < n && start + i < long(w.s.size()); ++i) {
        f.run(noise.white());
        w.s[size_t(start + i)] += amp * f.band() * env(float(i) / float(w.rate));
    }
}

// Crumpling sheet metal: short grains of noise, close together at first and
// thinning out, each rung through the panel's modes, which drift down a little
// as the metal folds.
void crumple(Wave& w, Noise& noise, float len) {
    static constexpr std::array<float, 7> kModes{410, 690, 1040, 1480, 2060, 2790, 3650};
    std::array<Svf, kModes.size()> modes;
    Svf grit;
    grit.set(2600.0f, 0.8f, w.rate);
    float grain = 0, grainAmp = 0, nextGrain = 0;
    const long n = w.at(len);
    for (long i = 0; i < n && i < long(w.s.size()); ++i) {
        const float t = float(i) / float(w.rate);
        if (t >= nextGrain) {
            grain = 0;
            grainAmp = noise.range(0.45f, 1.0f);
            nextGrain = t + noise.range(0.004f, 0.012f) * (1.0f + 3.0f * t / len);
        }
        grain += 1.0f / float(w.rate);
        const float g = grainAmp * adEnv(grain, 0.0015f, 0.009f);
        const float whole = std::min(1.0f, t / 0.004f) * std::exp(-t / (0.45f * len));
        const float x = noise.white() * g;
        float ring = 0;
        for (size_t k = 0; k < kModes.size(); ++k) {
            modes[k].set(kModes[k] * (1.0f - 0.06f * t / len), 9.0f, w.rate);
            modes[k].run(x);
            ring += modes[k].band() / std::sqrt(float(k + 1));
        }
        grit.run(x);
        w.s[size_t(i)] += whole * (0.55f * ring + 0.5f * grit.band());
    }
}

// Glass: a bright burst, then shards tinkling down, thinning out.
void glass(Wave& w, Noise& noise, float t0) {
    Svf hp;
    hp.set(3800.0f, 0.7f, w.rate);
    const long start = w.at(t0);
    for (long i = 0; i < w.at(0.25f) && start + i < long(w.s.size()); ++i) {
        const float t = float(i) / float(w.rate);
        hp.run(noise.white());
        w.s[size_t(start + i)] += 0.35f * hp.high() * adEnv(t, 0.001f, 0.05f);
    }
    for (int k = 0; k < 60; ++k) {
        const float u = noise.uniform();
        const float at = t0 + 0.02f + 0.8f * u * u;
        const float hz = noise.range(2500.0f, 6500.0f), decay = noise.range(0.012f, 0.04f);
        const float amp = 0.16f * (1.0f - (at - t0) / 0.9f) * noise.range(0.4f, 1.0f);
        // The shard's second mode only while it stays out of the shrill top.
        const float upper = hz * 2.76f < 12000.0f ? 0.4f : 0.0f;
        const long s0 = w.at(at);
        for (long i = 0; s0 + i < long(w.s.size()) && i < w.at(8 * decay); ++i) {
            const float t = float(i) / float(w.rate);
            w.s[size_t(s0 + i)] +=
                amp * adEnv(t, 0.0005f, decay) * (std::sin(kTwoPi * hz * t) + upper * std::sin(kTwoPi * hz * 2.76f * t));
        }
    }
}

}  // namespace

Wave crashSound() {
    Wave w(kEffectRate, 1.4f);
    Noise noise(41);

    // The hit: a pitch-dropping thump for weight and a crack whose brightness
    // falls away fast.
    thump(w, 0.0f, 120.0f, 42.0f, 0.55f, 0.12f);
    Svf crack;
    for (long i = 0; i < w.at(0.3f); ++i) {
        const float t = float(i) / float(w.rate);
        crack.set(400.0f + 8000.0f * std::exp(-t / 0.05f), 0.8f, w.rate);
        w.s[size_t(i)] += 0.9f * crack.run(noise.white()) * adEnv(t, 0.0006f, 0.06f);
    }
    // Two more blows as the cars fold into each other.
    for (auto [t0, amp] : {std::pair{0.07f, 0.7f}, {0.16f, 0.5f}}) {
        thump(w, t0, 150.0f, 55.0f, 0.3f * amp, 0.06f);
        band(w, noise, t0, 0.15f, 1200.0f, 1.2f, amp, [](float t) { return adEnv(t, 0.0008f, 0.03f); });
    }

    crumple(w, noise, 0.55f);

    // Scraping: metal dragged on asphalt, rough and fading.
    OnePole rough;
    rough.set(30.0f, w.rate);
    Svf scrape;
    scrape.set(1700.0f, 2.5f, w.rate);
    for (long i = w.at(0.15f); i < long(w.s.size()); ++i) {
        const float t = float(i) / float(w.rate) - 0.15f;
        const float am = 0.6f + 0.4f * std::clamp(rough.low(noise.white()) * 14.0f, -1.0f, 1.0f);
        scrape.run(noise.white());
        w.s[size_t(i)] += 0.45f * am * scrape.band() * std::min(1.0f, t / 0.05f) * std::exp(-t / 0.35f);
    }
    // Loose bits bouncing away, further apart and quieter each time.
    float at = 0.3f, gap = 0.05f, amp = 0.5f;
    while (at < 1.25f) {
        band(w, noise, at, 0.05f, noise.range(900.0f, 3200.0f), 4.0f, amp, [](float t) { return adEnv(t, 0.0008f, 0.01f); });
        at += gap * noise.range(0.7f, 1.3f);
        gap *= 1.18f;
        amp *= 0.86f;
    }
    // The metal is driven into a soft clip, as a real crash overloads the ear:
    // dense and gritty, with no lone peak to hold the level down. The glass
    // goes on top, clean.
    float peak = 0;
    for (float v : w.s) peak = std::max(peak, std::fabs(v));
    constexpr float kDrive = 2.5f;
    for (float& v : w.s) v = std::tanh(kDrive * v / peak) / std::tanh(kDrive);
    glass(w, noise, 0.012f);
    fadeEdges(w, 0.0005f, 0.15f);
    return w;
}

}  // namespace gen::snd
