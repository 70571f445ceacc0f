// Every sound of the game, synthesised from scratch: the UI and race effects,
// the splash's three sounds and the music loop (sounds_music.cpp).
//
// Levels: effects are evened out on their loudest 100 ms (see snd::measure)
// and peak at -1.5 dBFS as WAV; MP3 sources peak lower, since decoding can
// overshoot the encoder's input. The crash (sounds_crash.cpp) stands out on
// purpose; it plays twice at once (contact and shake), so one copy sits 6 dB
// under where the pair lands.
#include "gen.h"
#include "sounds_synth.h"

#include <algorithm>
#include <cmath>

namespace gen {
namespace {

using namespace snd;

constexpr float kLoud = -14.0f;       // loudest 100 ms of an effect
constexpr float kWavPeak = -1.5f;
constexpr float kMp3Peak = -3.5f;
constexpr int kMp3Kbps = 128;

// A struck bar or bell: partials at the given ratios, the higher ones dying
// sooner.
void bell(Wave& w, float t0, float hz, float amp, float decay, std::initializer_list<float> ratios) {
    const long start = w.at(t0);
    int k = 0;
    for (float r : ratios) {
        const float a = amp / float(1 + k), d = decay / std::sqrt(float(1 + k));
        const float f = hz * r;
        if (f > 0.45f * float(w.rate)) break;
        for (long i = 0; start + i < long(w.s.size()); ++i) {
            const float t = float(i) / float(w.rate);
            const float e = adEnv(t, 0.0015f, d);
            if (t > 8 * d) break;
            w.s[size_t(start + i)] += a * e * std::sin(kTwoPi * f * t);
        }
        ++k;
    }
}

// A brassy saw chord with a filter that opens fast and closes slowly.
void brass(Wave& w, float t0, float len, std::initializer_list<int> notes, float amp, float decay) {
    const long start = w.at(t0);
    const long n = w.at(len + 0.08f);
    for (int note : notes) {
        for (float cents : {-8.0f, 8.0f}) {
            const float inc = noteHz(float(note) + cents / 100.0f) / float(w.rate);
            Svf lp;
            float ph = float(note % 3) * 0.3f;
            for (long i = 0; i < n && start + i < long(w.s.size()); ++i) {
                const float t = float(i) / float(w.rate);
                const float open = std::min(1.0f, t / 0.03f);
                lp.set(500.0f + 3500.0f * open * std::exp(-t / 0.25f), 1.0f, w.rate);
                const float osc = sawBl(ph, inc);
                ph += inc;
                ph -= std::floor(ph);
                float env = std::min(1.0f, t / 0.008f) * std::exp(-t / decay);
                if (t > len) env *= std::max(0.0f, 1.0f - (t - len) / 0.08f);
                w.s[size_t(start + i)] += amp * 0.5f * lp.run(osc) * env;
            }
        }
    }
}

// Band-pass noise sweeping between two centre frequencies, swelling up to
// `peakAt` (a fraction of its length) and dying after.
void whoosh(Wave& w, Noise& noise, float t0, float len, float fromHz, float toHz, float amp, float peakAt) {
    const long start = w.at(t0), n = w.at(len);
    Svf bp;
    for (long i = 0; i < n && start + i < long(w.s.size()); ++i) {
        const float x = float(i) / float(n);
        bp.set(fromHz * std::pow(toHz / fromHz, x), 2.0f, w.rate);
        bp.run(noise.white());
        const float env = x < peakAt ? std::pow(x / peakAt, 2.0f) : std::pow(1.0f - (x - peakAt) / (1.0f - peakAt), 1.5f);
        w.s[size_t(start + i)] += amp * bp.band() * env;
    }
}

// res/little.wav: a short, dry "tock" for every button.
Wave click() {
    Wave w(kEffectRate, 0.07f);
    Noise noise(11);
    Svf bp;
    bp.set(5200.0f, 1.5f, w.rate);
    SineOsc body, ping;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        const float hz = 1450.0f * (1.0f + 0.5f * std::exp(-t / 0.004f));
        bp.run(noise.white());
        w.s[i] = body.run(hz, w.rate) * adEnv(t, 0.0006f, 0.011f) +
                 0.35f * ping.run(3150.0f, w.rate) * adEnv(t, 0.0006f, 0.005f) +
                 0.6f * bp.band() * adEnv(t, 0.0003f, 0.003f);
    }
    return w;
}

// res/Collect.wav: the coin, a quick rising two-note chime with a sparkle.
Wave coin() {
    Wave w(kEffectRate, 0.55f);
    const float first = noteHz(83), second = noteHz(88);  // B5 then E6
    const float split = 0.075f;
    SineOsc a1, a2, b1, b2, b3, sparkle;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        float v = 0;
        if (t < split + 0.01f) {
            const float e = std::min(1.0f, t / 0.002f) * (t > split ? 1.0f - (t - split) / 0.01f : 1.0f);
            v += e * (a1.run(first, w.rate) + 0.3f * a2.run(2 * first, w.rate));
        }
        if (t >= split) {
            const float u = t - split;
            const float e = adEnv(u, 0.002f, 0.16f);
            v += e * (b1.run(second, w.rate) + 0.3f * b2.run(2 * second, w.rate) * std::exp(-u / 0.08f) +
                      0.12f * b3.run(3 * second, w.rate) * std::exp(-u / 0.05f));
            v += 0.18f * sparkle.run(noteHz(100), w.rate) * adEnv(u, 0.002f, 0.06f);  // E7
        }
        w.s[i] = v;
    }
    // A faint echo makes it ring like a real coin in a tin.
    Wave dry = w;
    w.mix(dry, 0.09f, 0.25f);
    return w;
}

// res/accSoundNew.mp3: the engine revving up as the throttle goes down.
Wave engineRev() {
    Wave w(kEffectRate, 1.0f);
    Noise noise(21);
    Svf body, formant, hiss;
    formant.set(950.0f, 4.0f, w.rate);
    hiss.set(2200.0f, 1.2f, w.rate);
    SineOsc sub;
    float ph = 0, fireAmp = 1.0f;
    int cylinder = 0;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        const float rise = 1.0f - std::exp(-t / 0.24f);
        const float settle = t > 0.7f ? (t - 0.7f) / 0.3f : 0.0f;
        const float fire = 52.0f + 108.0f * rise - 14.0f * settle * settle;  // firings a second
        ph += fire / float(w.rate);
        if (ph >= 1.0f) {
            ph -= 1.0f;
            cylinder = (cylinder + 1) % 4;
            fireAmp = (cylinder % 2 ? 0.8f : 1.0f) * noise.range(0.85f, 1.15f);
        }
        const float pulse = fireAmp * (std::exp(-ph * 7.0f) - 0.14f);
        body.set(220.0f + 5.5f * fire, 2.5f, w.rate);
        const float low = body.run(pulse);
        formant.run(pulse);
        hiss.run(noise.white() * (0.3f + 0.7f * std::exp(-ph * 4.0f)));
        const float load = 0.55f + 0.45f * rise;
        float v = 1.2f * low + 0.5f * formant.band() + 0.12f * load * hiss.band() +
                  0.35f * sub.run(fire * 0.5f, w.rate);
        v = std::tanh(1.6f * v * load);
        w.s[i] = v * std::min(1.0f, t / 0.02f) * (1.0f - 0.75f * settle);
    }
    fadeEdges(w, 0.005f, 0.12f);
    return w;
}

// res/brakesShort.mp3: a short tyre squeal, a wobbling whistle over scrub.
Wave brakes() {
    Wave w(kEffectRate, 0.55f);
    Noise noise(31);
    OnePole wander, grip;
    wander.set(9.0f, w.rate);
    grip.set(25.0f, w.rate);
    Svf squeal, scrub;
    scrub.set(3000.0f, 0.9f, w.rate);
    SineOsc tone, over;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        const float wob = wander.low(noise.white()) * 900.0f;
        const float hz = 1750.0f - 320.0f * t / 0.55f + 35.0f * std::sin(kTwoPi * 7.0f * t) + wob;
        const float stick = 0.65f + 0.35f * std::clamp(grip.low(noise.white()) * 12.0f, -1.0f, 1.0f);
        squeal.set(hz, 8.0f, w.rate);
        const float n = noise.white();
        squeal.run(n);
        scrub.run(n);
        const float v = stick * (tone.run(hz, w.rate) + 0.25f * over.run(2.0f * hz, w.rate)) +
                        0.6f * squeal.band() + 0.25f * scrub.low();
        const float env = std::min(1.0f, t / 0.02f) * (t > 0.3f ? std::max(0.0f, 1.0f - (t - 0.3f) / 0.25f) : 1.0f);
        w.s[i] = v * env;
    }
    fadeEdges(w, 0.003f, 0.03f);
    return w;
}

// res/start.mp3: "go!" - a quick rising arpeggio landing on a bright chord.
Wave startSting() {
    Wave w(kEffectRate, 0.9f);
    Noise noise(51);
    whoosh(w, noise, 0.0f, 0.4f, 500.0f, 5000.0f, 0.5f, 0.55f);
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        const bool last = k == 3;
        brass(w, 0.07f * float(k), last ? 0.6f : 0.09f, {notes[k]}, 0.55f, last ? 0.35f : 0.12f);
    }
    brass(w, 0.21f, 0.55f, {60, 64, 67}, 0.35f, 0.3f);
    thump(w, 0.21f, 150.0f, 60.0f, 0.5f, 0.08f);
    bell(w, 0.21f, noteHz(96), 0.12f, 0.2f, {1.0f, 2.0f});
    fadeEdges(w, 0.002f, 0.15f);
    return w;
}

// res/carUnlock.mp3: a car bought. A pick-up chord, a fanfare and coins
// sparkling down the scale.
Wave carUnlock() {
    Wave w(kEffectRate, 1.3f);
    brass(w, 0.0f, 0.11f, {67, 71, 74}, 0.45f, 0.2f);              // G major
    brass(w, 0.16f, 0.95f, {72, 76, 79, 84}, 0.45f, 0.55f);        // C major
    thump(w, 0.16f, 160.0f, 55.0f, 0.6f, 0.1f);
    bell(w, 0.16f, noteHz(84), 0.25f, 0.35f, {1.0f, 2.0f, 3.0f, 4.2f});
    const int sparkle[] = {100, 98, 96, 93, 91, 88, 86, 84, 96, 100};  // down C major's pentatonic, then up
    for (int k = 0; k < 10; ++k) bell(w, 0.2f + 0.055f * float(k), noteHz(float(sparkle[k])), 0.09f, 0.07f, {1.0f, 2.0f});
    fadeEdges(w, 0.002f, 0.2f);
    return w;
}

// res/trackUnlockSound.mp3: a circuit bought. A rush of air opening onto a
// wide D major chord with a shimmer on top.
Wave trackUnlock() {
    Wave w(kEffectRate, 1.25f);
    Noise noise(61);
    whoosh(w, noise, 0.0f, 0.55f, 300.0f, 5500.0f, 0.8f, 0.62f);
    const float hit = 0.34f;
    thump(w, hit, 140.0f, 48.0f, 0.7f, 0.14f);
    brass(w, hit, 0.75f, {62, 66, 69, 74}, 0.4f, 0.5f);
    for (int m : {74, 78, 81, 86}) bell(w, hit, noteHz(float(m)), 0.13f, 0.45f, {1.0f, 2.0f, 3.0f});
    const int shimmer[] = {86, 90, 93};
    for (int k = 0; k < 12; ++k)
        bell(w, hit + 0.06f + 0.055f * float(k), noteHz(float(shimmer[k % 3])), 0.08f * (1.0f - float(k) / 13.0f), 0.05f, {1.0f});
    fadeEdges(w, 0.002f, 0.2f);
    return w;
}

// res/lockSound.wav: not enough coins. A soft falling "uh-uh".
Wave lockNope() {
    Wave w(kEffectRate, 0.38f);
    struct Tone {
        float t0, len, midi;
    };
    const Tone tones[] = {{0.0f, 0.12f, 69.0f}, {0.15f, 0.19f, 65.0f}};  // A4, F4
    for (const Tone& tone : tones) {
        const long start = w.at(tone.t0), n = w.at(tone.len);
        Svf lp;
        lp.set(1800.0f, 0.7f, w.rate);
        float ph = 0;
        for (long i = 0; i < n && start + i < long(w.s.size()); ++i) {
            const float t = float(i) / float(w.rate);
            const float droop = tone.t0 > 0 ? -0.35f * t / tone.len : 0.0f;  // the second note sags
            const float inc = noteHz(tone.midi + droop) / float(w.rate);
            ph += inc;
            ph -= std::floor(ph);
            const float osc = 0.6f * triangle(ph) + 0.4f * std::sin(kTwoPi * ph);
            const float env = std::min(1.0f, t / 0.008f) * std::min(1.0f, (tone.len - t) / 0.04f) *
                              (0.6f + 0.4f * std::exp(-t / 0.06f));
            w.s[size_t(start + i)] += lp.run(osc) * env;
        }
    }
    fadeEdges(w, 0.001f, 0.02f);
    return w;
}

// funBg.mp3: the splash's wind-up while the hammer hangs. A snare roll
// speeding up over a rising synth; it is cut off at the strike (1.8 s).
Wave splashBuild() {
    Wave w(kEffectRate, 2.1f);
    Noise noise(71);
    // Snare roll, its strokes closing in and growing.
    for (float t0 = 0.0f; t0 < 2.0f;) {
        const float grow = 0.25f + 0.75f * (t0 / 2.0f);
        Svf bp;
        bp.set(1900.0f, 1.0f, w.rate);
        const long start = w.at(t0);
        for (long i = 0; i < w.at(0.12f) && start + i < long(w.s.size()); ++i) {
            const float t = float(i) / float(w.rate);
            bp.run(noise.white());
            const float v = (1.3f * bp.band() + 0.4f * std::sin(kTwoPi * 190.0f * t)) * adEnv(t, 0.001f, 0.05f);
            w.s[size_t(start + i)] += 0.55f * grow * v;
        }
        t0 += std::max(0.045f, 0.26f * std::exp(-t0 / 0.75f));
    }
    // Low drum on every half second.
    for (float t0 : {0.0f, 0.5f, 1.0f, 1.5f}) thump(w, t0, 120.0f, 70.0f, 0.35f + 0.2f * t0, 0.15f);
    // The riser: two detuned saws gliding up two octaves as the filter opens.
    Svf lp;
    float pa = 0, pb = 0.37f;
    Svf air;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        const float x = std::min(1.0f, t / 2.0f);
        const float midi = 45.0f + 24.0f * x;
        const float ia = noteHz(midi + 0.12f) / float(w.rate), ib = noteHz(midi - 0.12f) / float(w.rate);
        const float osc = sawBl(pa, ia) + sawBl(pb, ib);
        pa += ia;
        pa -= std::floor(pa);
        pb += ib;
        pb -= std::floor(pb);
        lp.set(400.0f + 4500.0f * x * x, 1.5f, w.rate);
        air.set(2000.0f + 5000.0f * x, 1.0f, w.rate);
        air.run(noise.white());
        w.s[i] += (0.3f * lp.run(osc) + 0.25f * air.band()) * std::pow(x, 1.5f);
    }
    fadeEdges(w, 0.005f, 0.08f);
    return w;
}

// explosionLogo.wav: the logo bursting into pixels. A boom with a cloud of
// tiny square-wave blips scattering out of it.
Wave logoExplosion() {
    Wave w(kEffectRate, 0.8f);
    Noise noise(81);
    thump(w, 0.0f, 170.0f, 40.0f, 1.0f, 0.18f);
    Svf lp;
    float held = 0;
    for (size_t i = 0; i < w.s.size(); ++i) {
        const float t = float(i) / float(w.rate);
        lp.set(250.0f + 8000.0f * std::exp(-t / 0.09f), 0.8f, w.rate);
        if (i % 10 == 0) held = noise.white();  // sample-and-hold for a grainy, digital edge
        w.s[i] += (0.7f * lp.run(noise.white()) + 0.22f * held * std::exp(-t / 0.05f)) * adEnv(t, 0.001f, 0.13f);
    }
    static constexpr int kPent[] = {0, 2, 4, 7, 9};
    for (int k = 0; k < 40; ++k) {
        const float u = noise.uniform();
        const float t0 = 0.02f + 0.55f * u * u;
        const int midi = 84 + 12 * int(noise.uniform() * 2.0f) + kPent[int(noise.uniform() * 5.0f) % 5];
        const float amp = 0.16f * (1.0f - t0 / 0.7f);
        const long start = w.at(t0);
        float ph = 0;
        for (long i = 0; i < w.at(0.05f) && start + i < long(w.s.size()); ++i) {
            const float t = float(i) / float(w.rate);
            const float inc = noteHz(float(midi) - 30.0f * t) / float(w.rate);  // each blip drops a little
            const float osc = squareBl(ph, inc);
            ph += inc;
            ph -= std::floor(ph);
            w.s[size_t(start + i)] += amp * osc * adEnv(t, 0.0008f, 0.014f);
        }
    }
    fadeEdges(w, 0.0005f, 0.12f);
    return w;
}

// rockon.mp3: the studio's name flickers in on three power-chord stabs (0,
// 0.3, 0.6 s, in step with the flicker) and lands on a big ringing chord.
Wave studioSting() {
    Wave w(kEffectRate, 1.8f);
    Noise noise(91);
    struct Stab {
        float t0, len;
        int root;
    };
    const Stab stabs[] = {{0.0f, 0.2f, 40}, {0.3f, 0.2f, 43}, {0.6f, 0.2f, 45}, {0.9f, 0.85f, 40}};  // E G A E
    for (const Stab& s : stabs) {
        const bool big = s.len > 0.5f;
        const long start = w.at(s.t0), n = w.at(s.len + 0.05f);
        Svf cab, drive;
        cab.set(2600.0f, 0.9f, w.rate);
        drive.set(180.0f, 0.7f, w.rate);
        float ph[6] = {0.0f, 0.21f, 0.43f, 0.62f, 0.15f, 0.8f};
        const float notes[6] = {float(s.root), float(s.root) + 7, float(s.root) + 12, float(s.root) + 0.1f,
                                float(s.root) + 7.1f, float(s.root) + 11.9f};
        for (long i = 0; i < n && start + i < long(w.s.size()); ++i) {
            const float t = float(i) / float(w.rate);
            float osc = 0;
            for (int k = 0; k < 6; ++k) {
                const float inc = noteHz(notes[k]) / float(w.rate);
                osc += sawBl(ph[k], inc);
                ph[k] += inc;
                ph[k] -= std::floor(ph[k]);
            }
            // Overdrive: clip hard, then let the "cabinet" round it off.
            const float dist = std::tanh(2.5f * (osc / 6.0f + 0.4f * drive.high()));
            drive.run(osc / 6.0f);
            float env = std::min(1.0f, t / 0.004f) * std::exp(-t / (big ? 0.6f : 0.25f));
            if (t > s.len) env *= std::max(0.0f, 1.0f - (t - s.len) / 0.05f);
            w.s[size_t(start + i)] += 0.5f * cab.run(dist) * env;
        }
        thump(w, s.t0, 140.0f, 50.0f, big ? 0.8f : 0.6f, 0.1f);
    }
    // A crash cymbal on the last chord, kept under the guitar.
    Svf hp, lp;
    hp.set(5000.0f, 0.7f, w.rate);
    lp.set(12000.0f, 0.7f, w.rate);
    const long start = w.at(0.9f);
    for (long i = 0; start + i < long(w.s.size()); ++i) {
        const float t = float(i) / float(w.rate);
        hp.run(noise.white());
        w.s[size_t(start + i)] += 0.14f * lp.run(hp.high()) * adEnv(t, 0.002f, 0.28f);
    }
    fadeEdges(w, 0.002f, 0.2f);
    return w;
}

// Evens out the level, clears DC and writes the file in the format its
// name says.
void emit(AssetOut& out, const std::string& path, Wave w, float loudDb) {
    const bool mp3 = path.ends_with(".mp3");
    removeDc(w);
    level(w, loudDb, mp3 ? kMp3Peak : kWavPeak);
    fadeEdges(w, 0.0005f, 0.002f);  // the DC filter must not reopen the edges
    out.write(path, mp3 ? encodeMp3(w, kMp3Kbps) : encodeWav(w));
}

}  // namespace

void genSounds(AssetOut& out) {
    emit(out, "res/little.wav", click(), kLoud - 4.0f);
    emit(out, "res/Collect.wav", coin(), kLoud);
    // The whoosh plays at every press of the throttle: a little under the rest.
    emit(out, "res/accSoundNew.mp3", engineRev(), kLoud - 2.0f);
    emit(out, "res/brakesShort.mp3", brakes(), kLoud - 1.0f);
    emit(out, "res/lockSound.wav", lockNope(), kLoud - 1.0f);
    emit(out, "res/start.mp3", startSting(), kLoud);
    emit(out, "res/carUnlock.mp3", carUnlock(), kLoud);
    emit(out, "res/trackUnlockSound.mp3", trackUnlock(), kLoud);
    // The crash ends the run and is the loudest thing in a race: the pair of
    // copies the race plays at once lands 5 dB over the other effects. One copy
    // sits 6 dB under that, with peaks that still fit doubled.
    {
        Wave w = crashSound();
        removeDc(w);
        level(w, kLoud + 5.0f - 6.0f, kWavPeak - 6.0f);
        fadeEdges(w, 0.0005f, 0.002f);
        out.write("res/accident.wav", encodeWav(w));
    }
    emit(out, "funBg.mp3", splashBuild(), kLoud);
    emit(out, "explosionLogo.wav", logoExplosion(), kLoud);
    emit(out, "rockon.mp3", studioSting(), kLoud);

    // The music is levelled but never faded or filtered here: that would
    // break the seam the render made.
    Wave music = renderMusic();
    level(music, kLoud - 2.0f, -2.0f);
    out.write("res/havrel.wav", encodeWav(music));
}

}  // namespace gen
