// "res/havrel.wav": the one piece of music, an upbeat loop in C major at 147
// beats a minute (exactly 9000 samples a beat at 22.05 kHz, so every
// sixteenth lands on a whole sample). 32 bars, about 52 s:
//   intro  4 bars  C G F G        drums build, bass, off-beat stabs, arpeggio
//   A      8 bars  C G Am F C G F G   the tune
//   B      8 bars  Am F C G Am F Dm G the answer, over a pad
//   A'     8 bars  the tune again, doubled an octave down, open hats
//   bridge 4 bars  F G Am G        drums drop out, a snare roll leads home
// Notes that ring past the last bar are folded back onto the first, and the
// echo and the DC filter run around the loop, so the file is one period of a
// seamless repeat.
#include "sounds_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gen::snd {
namespace {

constexpr int kRate = kMusicRate;
constexpr long kStep = 2250;  // one sixteenth
constexpr int kBars = 32;
constexpr long kLoop = kBars * 16 * kStep;
constexpr long kTail = 2 * kRate;

using Bus = std::vector<float>;

struct Chord {
    int bass;                // MIDI note of the bass root
    std::array<int, 3> tri;  // the triad as voiced for stabs and pads
};

constexpr Chord kC{36, {60, 64, 67}};
constexpr Chord kG{43, {59, 62, 67}};
constexpr Chord kAm{45, {57, 60, 64}};
constexpr Chord kF{41, {57, 60, 65}};
constexpr Chord kDm{38, {57, 62, 65}};

constexpr std::array<Chord, kBars> kChords{
    kC, kG, kF, kG,                           // intro
    kC, kG, kAm, kF, kC, kG, kF, kG,          // A
    kAm, kF, kC, kG, kAm, kF, kDm, kG,        // B
    kC, kG, kAm, kF, kC, kG, kF, kG,          // A'
    kF, kG, kAm, kG,                          // bridge
};

enum class Section { Intro, A, B, A2, Bridge };

Section sectionOf(int bar) {
    if (bar < 4) return Section::Intro;
    if (bar < 12) return Section::A;
    if (bar < 20) return Section::B;
    if (bar < 28) return Section::A2;
    return Section::Bridge;
}

// Tunes are written as "name/sixteenths", bars split by '|'; "r" is a rest.
constexpr std::string_view kTuneA =
    "E5/4 G5/2 E5/2 D5/2 C5/2 D5/2 E5/2 | D5/4 B4/2 G4/2 B4/2 D5/2 G5/4 |"
    "A5/4 G5/2 E5/2 C5/2 E5/2 A5/2 G5/2 | F5/6 E5/2 C5/4 A4/4 |"
    "E5/2 E5/2 G5/2 C6/4 B5/2 A5/2 G5/2 | B5/4 A5/2 G5/2 D5/4 G5/4 |"
    "A5/2 G5/2 F5/2 E5/2 F5/2 A5/2 C6/4 | B5/6 A5/2 G5/4 r/4";
constexpr std::string_view kTuneB =
    "r/2 A4/2 C5/2 E5/2 A5/4 G5/2 E5/2 | F5/4 E5/2 D5/2 C5/4 A4/4 |"
    "G4/2 C5/2 E5/2 G5/2 E5/4 C5/4 | D5/6 B4/2 D5/4 G5/4 |"
    "C6/4 B5/2 A5/2 E5/4 A5/4 | C6/2 A5/2 F5/2 A5/2 C6/4 D6/4 |"
    "D6/2 C6/2 A5/2 F5/2 D5/4 F5/4 | G5/4 F5/2 E5/2 D5/8";
constexpr std::string_view kTuneBridge =
    "A5/8 C6/8 | B5/8 D6/4 B5/4 | C6/12 B5/2 A5/2 | B5/4 G5/4 D5/4 r/4";

struct Note {
    long step;  // from the start of the tune
    int len;    // sixteenths
    int midi;   // -1 for a rest
};

int parsePitch(std::string_view name) {
    static constexpr int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name == "r") return -1;
    if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note in tune");
    int pc = kLetter[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') ++pc, ++i;
    if (i < name.size() && name[i] == 'b') --pc, ++i;
    if (i >= name.size()) throw std::runtime_error("note without octave in tune");
    return (name[i] - '0' + 1) * 12 + pc;
}

std::vector<Note> parseTune(std::string_view tune) {
    std::vector<Note> notes;
    long step = 0, barStart = 0;
    size_t i = 0;
    while (i < tune.size()) {
        const char ch = tune[i];
        if (ch == ' ') {
            ++i;
            continue;
        }
        if (ch == '|') {
            if (step - barStart != 16) throw std::runtime_error("tune bar is not 16 sixteenths");
            barStart = step;
            ++i;
            continue;
        }
        size_t end = tune.find_first_of(" |", i);
        if (end == std::string_view::npos) end = tune.size();
        const std::string_view tok = tune.substr(i, end - i);
        const size_t slash = tok.find('/');
        if (slash == std::string_view::npos) throw std::runtime_error("tune note without length");
        const int len = std::stoi(std::string(tok.substr(slash + 1)));
        notes.push_back({step, len, parsePitch(tok.substr(0, slash))});
        step += len;
        i = end;
    }
    if (step - barStart != 16) throw std::runtime_error("last tune bar is not 16 sixteenths");
    return notes;
}

long barPos(int bar) { return long(bar) * 16 * kStep; }
float secs(long samples) { return float(samples) / float(kRate); }

void add(Bus& bus, long i, float v) {
    if (i >= 0 && size_t(i) < bus.size()) bus[size_t(i)] += v;
}

// Short ramps at both ends of every note keep the voices click-free.
float gate(float t, float len, float attack, float release) {
    if (t < 0.0f || t > len + release) return 0.0f;
    float g = t < attack ? t / attack : 1.0f;
    if (t > len) g *= 1.0f - (t - len) / release;
    return g;
}

class Band {
public:
    explicit Band(Bus& drums, Bus& bass, Bus& chords, Bus& lead)
        : drums_(drums), bass_(bass), chords_(chords), lead_(lead) {}

    void kick(long pos, float amp) {
        const long n = long(0.32f * kRate);
        float ph = 0;
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            ph += (50.0f + 120.0f * std::exp(-t / 0.022f)) / kRate;
            const float body = std::sin(kTwoPi * ph) * std::exp(-t / 0.15f) * std::min(1.0f, t / 0.0008f);
            add(drums_, pos + i, amp * std::tanh(1.8f * body));
        }
    }

    void snare(long pos, float amp) {
        const long n = long(0.25f * kRate);
        Svf bp;
        bp.set(2400.0f, 0.9f, kRate);
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            const float tone = 0.5f * std::sin(kTwoPi * 188.0f * t) * std::exp(-t / 0.045f) +
                               0.25f * std::sin(kTwoPi * 335.0f * t) * std::exp(-t / 0.03f);
            bp.run(noise_.white());
            const float rattle = (bp.band() * 1.6f + 0.35f * bp.high()) * std::exp(-t / 0.085f);
            const float v = (tone + rattle) * std::min(1.0f, t / 0.001f) * (1.0f - float(i) / float(n));
            add(drums_, pos + i, amp * v);
        }
    }

    void hat(long pos, float amp, bool open) {
        const float decay = open ? 0.11f : 0.022f;
        const long n = long((open ? 0.35f : 0.09f) * kRate);
        Svf hp;
        hp.set(7200.0f, 0.8f, kRate);
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            hp.run(noise_.white());
            const float v = hp.high() * std::exp(-t / decay) * std::min(1.0f, t / 0.0005f) * (1.0f - float(i) / float(n));
            add(drums_, pos + i, amp * v);
        }
    }

    void bass(long pos, long len, int midi, float amp) {
        const float hz = noteHz(float(midi)), inc = hz / kRate, L = secs(len);
        const long n = len + long(0.02f * kRate);
        Svf lp;
        float ph = 0;
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            lp.set(260.0f + 1400.0f * std::exp(-t / 0.07f), 1.4f, kRate);
            const float osc = 0.6f * sawBl(ph, inc) + 0.4f * squareBl(ph, inc);
            ph += inc;
            ph -= std::floor(ph);
            add(bass_, pos + i, amp * lp.run(osc) * gate(t, L, 0.004f, 0.02f));
        }
    }

    // Off-beat chord plucks: two slightly detuned saws per chord note.
    void stab(long pos, const Chord& c, float amp) {
        const long len = kStep * 3 / 2;
        const long n = len + long(0.03f * kRate);
        for (int note : c.tri) {
            for (float cents : {-7.0f, 7.0f}) {
                const float inc = noteHz(float(note) + cents / 100.0f) / kRate;
                Svf lp;
                float ph = float(note % 5) * 0.17f;
                for (long i = 0; i < n; ++i) {
                    const float t = secs(i);
                    lp.set(700.0f + 3200.0f * std::exp(-t / 0.045f), 1.1f, kRate);
                    const float osc = sawBl(ph, inc);
                    ph += inc;
                    ph -= std::floor(ph);
                    const float env = gate(t, secs(len), 0.002f, 0.03f) * std::exp(-t / 0.12f);
                    add(chords_, pos + i, amp * 0.5f * lp.run(osc) * env);
                }
            }
        }
    }

    void pad(long pos, long len, const Chord& c, float amp) {
        const long n = len + long(0.3f * kRate);
        for (int note : c.tri) {
            for (float cents : {-11.0f, 0.0f, 11.0f}) {
                const float inc = noteHz(float(note) + cents / 100.0f) / kRate;
                Svf lp;
                lp.set(1100.0f, 0.7f, kRate);
                float ph = float(note % 7) * 0.13f + cents * 0.01f + 0.5f;
                for (long i = 0; i < n; ++i) {
                    const float t = secs(i);
                    const float osc = sawBl(ph, inc);
                    ph += inc;
                    ph -= std::floor(ph);
                    add(chords_, pos + i, amp * 0.33f * lp.run(osc) * gate(t, secs(len), 0.18f, 0.3f));
                }
            }
        }
    }

    void arp(long pos, int midi, float amp) {
        const float inc = noteHz(float(midi)) / kRate;
        const long n = kStep + long(0.01f * kRate);
        Svf lp;
        lp.set(2600.0f, 0.8f, kRate);
        float ph = 0;
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            const float osc = squareBl(ph, inc, 0.25f);
            ph += inc;
            ph -= std::floor(ph);
            const float env = gate(t, secs(kStep) - 0.01f, 0.002f, 0.01f) * std::exp(-t / 0.07f);
            add(chords_, pos + i, amp * lp.run(osc) * env);
        }
    }

    void lead(long pos, long len, int midi, float amp) {
        const float hz = noteHz(float(midi)), L = secs(len);
        const long n = len + long(0.05f * kRate);
        Svf lp;
        lp.set(3400.0f, 0.8f, kRate);
        float ph = 0;
        for (long i = 0; i < n; ++i) {
            const float t = secs(i);
            // Vibrato only once a note has been held a little while.
            const float depth = std::clamp((t - 0.12f) / 0.15f, 0.0f, 1.0f) * 0.012f;
            const float inc = hz * (1.0f + depth * std::sin(kTwoPi * 5.5f * t)) / kRate;
            const float osc = 0.55f * squareBl(ph, inc, 0.3f) + 0.45f * sawBl(ph, inc);
            ph += inc;
            ph -= std::floor(ph);
            const float env = gate(t, L, 0.006f, 0.05f) * (0.7f + 0.3f * std::exp(-t / 0.18f));
            add(lead_, pos + i, amp * lp.run(osc) * env);
        }
    }

private:
    Bus &drums_, &bass_, &chords_, &lead_;
    Noise noise_{0x4A617A7A44727533ull};
};

void playTune(Band& band, std::string_view tune, int firstBar, float amp, int transpose = 0) {
    for (const Note& n : parseTune(tune)) {
        if (n.midi < 0) continue;
        const long len = long(n.len) * kStep - kStep / 5;  // a little air between notes
        band.lead(barPos(firstBar) + n.step * kStep, len, n.midi + transpose, amp);
    }
}

void playDrums(Band& band, int bar) {
    const Section sec = sectionOf(bar);
    const long p = barPos(bar);
    auto at = [&](int step) { return p + step * kStep; };
    if (sec == Section::Bridge) {
        if (bar < 31) {
            band.kick(at(0), 0.8f);
            if (bar == 30) band.kick(at(8), 0.7f);
            for (int s = 0; s < 16; s += 4) band.hat(at(s + 2), 0.25f, false);
            return;
        }
        for (int s = 0; s < 16; s += 4) band.kick(at(s), 0.85f);
        for (int s = 0; s < 16; ++s) band.snare(at(s), s < 8 ? (s % 4 == 0 ? 0.45f : 0.0f) : 0.22f + 0.05f * float(s - 8));
        for (int s = 0; s < 16; s += 2) band.hat(at(s), 0.22f, false);
        return;
    }
    for (int s = 0; s < 16; s += 4) band.kick(at(s), 0.9f);
    if (sec == Section::B && bar % 2 == 1) band.kick(at(14), 0.6f);
    const bool backbeat = sec != Section::Intro || bar >= 2;
    if (backbeat) {
        band.snare(at(4), 0.6f);
        band.snare(at(12), 0.6f);
    }
    if (sec == Section::Intro && bar == 3) {
        band.snare(at(14), 0.35f);
        band.snare(at(15), 0.45f);
    }
    if (sec == Section::Intro && bar < 1) return;
    const bool sixteenths = sec == Section::B || sec == Section::A2;
    for (int s = 0; s < 16; s += sixteenths ? 1 : 2) {
        const bool offbeat = s % 4 == 2;
        const bool open = sec == Section::A2 && offbeat;
        band.hat(at(s), open ? 0.2f : (s % 2 == 0 ? (offbeat ? 0.24f : 0.16f) : 0.1f), open);
    }
}

void playHarmony(Band& band, int bar) {
    const Section sec = sectionOf(bar);
    const Chord& c = kChords[size_t(bar)];
    const long p = barPos(bar);
    auto at = [&](int step) { return p + step * kStep; };

    // Bass.
    if (sec == Section::Bridge && bar < 31) {
        band.bass(at(0), 14 * kStep, c.bass, 0.55f);
    } else if (sec == Section::Intro && bar < 2) {
        for (int s = 0; s < 16; s += 4) band.bass(at(s), 3 * kStep, c.bass, 0.55f);
    } else {
        for (int s = 0; s < 16; s += 2) {
            const bool octave = sec == Section::B ? s == 14 || s == 6 : s % 4 == 2;
            band.bass(at(s), kStep * 17 / 10, c.bass + (octave ? 12 : 0), 0.5f);
        }
    }

    // Chords: stabs on the off-beats, a pad under the answer and the bridge.
    if (sec != Section::Bridge)
        for (int s = 2; s < 16; s += 4) band.stab(at(s), c, sec == Section::B ? 0.3f : 0.38f);
    if (sec == Section::B || sec == Section::Bridge) band.pad(at(0), 16 * kStep, c, 0.3f);

    // Arpeggio, up an octave, in the intro, under A' and through the bridge.
    if (sec == Section::Intro || sec == Section::A2 || sec == Section::Bridge) {
        static constexpr int kShape[] = {0, 1, 2, 1};
        for (int s = 0; s < 16; ++s) {
            const int idx = kShape[s % 4];
            const int note = (s % 8 == 6) ? c.tri[0] + 24 : c.tri[size_t(idx)] + 12;
            band.arp(at(s), note, sec == Section::A2 ? 0.10f : 0.14f);
        }
    }
}

// Echo of the lead, three sixteenths late, run around the loop so that the
// repeats of the last bar fall into the first.
void loopEcho(Bus& bus, long delay, float feedback, float wet) {
    Bus echo(size_t(kLoop), 0.0f);
    for (int pass = 0; pass < 2; ++pass)
        for (long i = 0; i < kLoop; ++i) {
            const long j = (i - delay + kLoop) % kLoop;
            echo[size_t(i)] = bus[size_t(j)] + feedback * echo[size_t(j)];
        }
    for (long i = 0; i < kLoop; ++i) bus[size_t(i)] += wet * echo[size_t(i)];
}

void loopHighPass(Bus& bus, float hz) {
    OnePole lp;
    lp.set(hz, kRate);
    for (long i = 0; i < kLoop; ++i) lp.low(bus[size_t(i)]);  // settle on one lap first
    for (long i = 0; i < kLoop; ++i) bus[size_t(i)] -= lp.low(bus[size_t(i)]);
}

}  // namespace

Wave renderMusic() {
    const size_t total = size_t(kLoop + kTail);
    Bus drums(total, 0.0f), bass(total, 0.0f), chords(total, 0.0f), lead(total, 0.0f);
    Band band(drums, bass, chords, lead);

    for (int bar = 0; bar < kBars; ++bar) {
        playDrums(band, bar);
        playHarmony(band, bar);
    }
    playTune(band, kTuneA, 4, 0.42f);
    playTune(band, kTuneB, 12, 0.42f);
    playTune(band, kTuneA, 20, 0.42f);
    playTune(band, kTuneA, 20, 0.16f, -12);
    playTune(band, kTuneBridge, 28, 0.4f);

    Bus mix(total, 0.0f);
    for (size_t i = 0; i < total; ++i) mix[i] = 0.6f * drums[i] + 1.2f * bass[i] + 0.8f * chords[i];
    // Fold what rings past the last bar onto the first.
    for (size_t i = size_t(kLoop); i < total; ++i) {
        mix[i - size_t(kLoop)] += mix[i];
        lead[i - size_t(kLoop)] += lead[i];
    }
    loopEcho(lead, 3 * kStep, 0.32f, 0.35f);
    for (long i = 0; i < kLoop; ++i) mix[size_t(i)] += 1.1f * lead[size_t(i)];
    mix.resize(size_t(kLoop));
    loopHighPass(mix, 25.0f);

    // Start the file on a quiet zero crossing just before the downbeat, so the
    // very first play starts without a click; the loop itself is circular, so
    // the turn costs nothing at the seam.
    long best = 0;
    float bestScore = 1e9f;
    for (long i = kLoop - 600; i < kLoop + 40; ++i) {
        const float a = mix[size_t((i - 1 + kLoop) % kLoop)], b = mix[size_t(i % kLoop)];
        const float score = std::fabs(b) + std::fabs(b - a);
        if (score < bestScore) bestScore = score, best = i % kLoop;
    }
    std::rotate(mix.begin(), mix.begin() + best, mix.end());

    Wave w;
    w.rate = kRate;
    w.s = std::move(mix);
    return w;
}

}  // namespace gen::snd
