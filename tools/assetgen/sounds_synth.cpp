/*
 * Builds mono sound from oscillators, filters and envelopes, then levels it and packs it as WAV or
 * MP3 bytes. The oscillators up to triangle are pure functions of a phase the caller advances,
 * while Svf, OnePole and SineOsc carry state from sample to sample, so each signal needs its own
 * instance. Sounds are summed into a Wave with no clipping on the way, and level later uses
 * measure to pick one gain and softLimit to catch the peaks. Fades, DC removal or mixing done
 * after level can break the peak it set, so it belongs just before encoding. Both encoders leave
 * the wave unchanged.
 */
#include "sounds_synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace gen::snd {

Wave::Wave(int sampleRate, float seconds) : rate(sampleRate), s(size_t(std::lround(seconds * float(sampleRate))), 0.0f) {}

// The wave never grows: source samples that fall before its start are skipped and those past its
// end are dropped.
void Wave::mix(const Wave& src, float t, float gain) {
    const long start = at(t);
    for (size_t i = 0; i < src.s.size(); ++i) {
        const long j = start + long(i);
        if (j < 0) continue;
        if (size_t(j) >= s.size()) break;
        s[size_t(j)] += gain * src.s[i];
    }
}

float noteHz(float midiNote) { return 440.0f * std::exp2((midiNote - 69.0f) / 12.0f); }
float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
// Gains of 1e-6 and below read as -120 dB, which is that same gain in decibels, so silence never
// reaches log10(0).
float gainToDb(float gain) { return gain > 1e-6f ? 20.0f * std::log10(gain) : -120.0f; }

// Correction for a step of height 2 at the phase wrap, non-zero only within one sample (dt) on
// either side. It runs to +1 just before the wrap and starts at -1 just after it. In sawBl, which
// subtracts it, both sides therefore meet at 0: 1 - 1 before and -1 + 1 after.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float sawBl(float phase, float inc) { return 2.0f * phase - 1.0f - polyBlep(phase, inc); }

float squareBl(float phase, float inc, float duty) {
    float v = phase < duty ? 1.0f : -1.0f;
    v += polyBlep(phase, inc);
    // Shifts the phase so the falling edge at duty lands on the wrap, where polyBlep expects its
    // step. With duty 0.25, phase 0.25 gives 1.0, which wraps to 0. The correction is subtracted
    // because this edge goes down.
    float shifted = phase + 1.0f - duty;
    shifted -= std::floor(shifted);
    v -= polyBlep(shifted, inc);
    return v;
}

float triangle(float phase) { return 4.0f * std::fabs(phase - 0.5f) - 1.0f; }

// The trapezoidal form: stable at every cutoff up to Nyquist, so sweeps can go
// anywhere without blowing up.
void Svf::set(float cutoffHz, float q, int rate) {
    // tan() runs to infinity at half the sample rate, so the cutoff stops just short of it.
    const float fc = std::clamp(cutoffHz, 10.0f, 0.49f * float(rate));
    g_ = std::tan(kPi * fc / float(rate));
    k_ = 1.0f / std::max(q, 0.05f);
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
}

// Solves band (v1) and low (v2) together from the input and the two integrator states, then moves
// the states on. set() leaves those states alone, which lets the cutoff sweep mid-signal without a
// reset.
float Svf::run(float x) {
    const float a2 = g_ * a1_, a3 = g_ * a2;
    const float v3 = x - ic2_;
    const float v1 = a1_ * ic1_ + a2 * v3;
    const float v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    low_ = v2;
    band_ = v1;
    high_ = x - k_ * v1 - v2;
    return low_;
}

void OnePole::set(float cutoffHz, int rate) { a_ = 1.0f - std::exp(-kTwoPi * cutoffHz / float(rate)); }

float SineOsc::run(float hz, int rate) {
    ph += hz / float(rate);
    // Keeping the phase in [0, 1) stops float precision from fading over a long sound.
    ph -= std::floor(ph);
    return std::sin(kTwoPi * ph);
}

void thump(Wave& w, float t0, float fromHz, float toHz, float amp, float decay) {
    const long start = w.at(t0);
    SineOsc osc;
    for (long i = 0; start + i < long(w.s.size()); ++i) {
        const float t = float(i) / float(w.rate);
        // After six decay constants the envelope is down to about 0.0025 (-52 dB), so the rest is
        // not worth rendering.
        if (t > 6 * decay) break;
        const float hz = toHz + (fromHz - toHz) * std::exp(-t / 0.025f);
        w.s[size_t(start + i)] += amp * std::tanh(1.5f * osc.run(hz, w.rate)) * adEnv(t, 0.001f, decay);
    }
}

float adEnv(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    // With attack 0 this branch is never taken, so nothing divides by zero; at t == attack both
    // formulas give 1.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// The fades multiply, so they may overlap in a short wave. A zero-length fade runs no iterations
// and never divides by its length.
void fadeEdges(Wave& w, float inSec, float outSec) {
    const size_t n = w.s.size();
    const size_t in = std::min(n, size_t(inSec * float(w.rate)));
    const size_t out = std::min(n, size_t(outSec * float(w.rate)));
    for (size_t i = 0; i < in; ++i) w.s[i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(in));
    for (size_t i = 0; i < out; ++i) w.s[n - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(out));
}

void removeDc(Wave& w, float cutoffHz) {
    if (w.s.empty()) return;
    double sum = 0;
    for (float v : w.s) sum += v;
    // The filter starts from zero state, so an offset left in would come through as a decaying
    // bump at the start; taking the mean out first avoids that.
    const float mean = float(sum / double(w.s.size()));
    OnePole lp;
    lp.set(cutoffHz, w.rate);
    for (float& v : w.s) v = lp.high(v - mean);
}

// Needs knee < ceiling. The curve leaves the knee with slope 1, so there is no corner: with
// ceiling 1 and knee 0.6, an input of 1.0 becomes 0.6 + 0.4 * tanh(1), about 0.905.
void softLimit(Wave& w, float ceiling, float knee) {
    const float room = ceiling - knee;
    for (float& v : w.s) {
        const float a = std::fabs(v);
        if (a <= knee) continue;
        const float y = knee + room * std::tanh((a - knee) / room);
        v = v < 0 ? -y : y;
    }
}

Measure measure(const Wave& w) {
    Measure m;
    if (w.s.empty()) return m;
    double sum = 0, sq = 0;
    float peak = 0;
    for (float v : w.s) {
        sum += v;
        sq += double(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    const double n = double(w.s.size());
    m.dc = float(sum / n);
    m.peakDb = gainToDb(peak);
    m.rmsDb = gainToDb(float(std::sqrt(sq / n)));

    OnePole a, b;
    a.set(120.0f, w.rate);
    b.set(120.0f, w.rate);
    std::vector<float> hp(w.s.size());
    for (size_t i = 0; i < w.s.size(); ++i) hp[i] = b.high(a.high(w.s[i]));
    const size_t win = size_t(w.rate / 10);
    double run = 0, best = 0;
    for (size_t i = 0; i < hp.size(); ++i) {
        run += double(hp[i]) * hp[i];
        // Sliding sum of squares: once the window is full, the sample leaving it is subtracted, so
        // the cost does not depend on window length.
        if (i >= win) run -= double(hp[i - win]) * hp[i - win];
        best = std::max(best, run);
    }
    // Divides by the full window even when the wave is shorter, so a steady 50 ms sound reads 3 dB
    // quieter than a long one at the same level.
    m.loudDb = gainToDb(float(std::sqrt(std::max(best, 0.0) / double(win))));
    return m;
}

void level(Wave& w, float loudDb, float peakDb) {
    const Measure m = measure(w);
    const float g = dbToGain(loudDb - m.loudDb);
    for (float& v : w.s) v *= g;
    const float ceiling = dbToGain(peakDb);
    // The peak scales with the gain, so the measured one is reused instead of scanning again.
    const float peak = dbToGain(m.peakDb) * g;
    if (peak <= ceiling) return;
    // The wave is already scaled when this throws. The message drops the fraction: a peak of 2.5
    // times the ceiling is 7.96 dB over and reports 7.
    if (peak > 2.0f * ceiling) {
        throw std::runtime_error("sound too peaky to level: would limit by " +
                                 std::to_string(int(gainToDb(peak / ceiling))) + " dB");
    }
    // Limiting an uneven wave leaves a little offset; take it out without
    // filtering, which could push the peaks back up.
    softLimit(w, ceiling * 0.99f, ceiling * 0.6f);
    double sum = 0;
    for (float v : w.s) sum += v;
    const float mean = float(sum / double(w.s.size()));
    for (float& v : w.s) v -= mean;
}

namespace {

// Little-endian writer over a buffer sized up front.
struct LeWriter {
    std::vector<uint8_t>& b;
    size_t at = 0;
    void u16(uint32_t v) {
        b[at++] = uint8_t(v);
        b[at++] = uint8_t(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) b[at++] = uint8_t(t[i]);
    }
};

// Clamping first keeps the cast in range. Scaling by 32767 on both sides keeps the output
// symmetric, so -32768 never occurs.
int16_t toPcm(float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

std::vector<uint8_t> encodeWav(const Wave& w) {
    const uint32_t data = uint32_t(w.s.size() * 2);
    // The 44 header bytes are 12 for RIFF/WAVE, 24 for the fmt chunk and 8 for the data chunk's
    // tag and size. The RIFF size leaves out its own first 8 bytes, hence 36 + data.
    std::vector<uint8_t> b(44 + size_t(data));
    LeWriter o{b};
    o.tag("RIFF");
    o.u32(36 + data);
    o.tag("WAVE");
    o.tag("fmt ");
    o.u32(16);
    o.u16(1);  // PCM
    o.u16(1);  // mono
    o.u32(uint32_t(w.rate));
    o.u32(uint32_t(w.rate) * 2);
    o.u16(2);
    o.u16(16);
    o.tag("data");
    o.u32(data);
    for (float v : w.s) o.u16(uint16_t(toPcm(v)));
    return b;
}

std::vector<uint8_t> encodeMp3(const Wave& w, int kbps) {
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error("lame_init failed");
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, w.rate);
    // Set explicitly because LAME may otherwise choose a lower output rate to suit the bitrate.
    lame_set_out_samplerate(lame, w.rate);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 2);
    lame_set_write_id3tag_automatic(lame, 0);
    lame_set_bWriteVbrTag(lame, 1);  // the Info frame tells decoders the padding to trim
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_init_params failed");
    }
    const int n = int(w.s.size());
    // LAME's worst case for one encode call is 1.25 * n + 7200 bytes; the second 7200 is for the
    // flush, which writes into what is left.
    std::vector<uint8_t> out(size_t(1.25 * n + 7200 * 2));
    int used = lame_encode_buffer_ieee_float(lame, w.s.data(), w.s.data(), n, out.data(), int(out.size()));
    if (used < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_encode_buffer failed");
    }
    const int tail = lame_encode_flush(lame, out.data() + used, int(out.size()) - used);
    if (tail < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_encode_flush failed");
    }
    out.resize(size_t(used + tail));
    // The first frame was left blank for the Info frame; fill it in now that
    // the frame count and the encoder delay are known.
    uint8_t tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    // The frame overwrites the start of the stream in place, so it must exist and fit inside the
    // encoded bytes.
    if (tagSize == 0 || tagSize > out.size()) throw std::runtime_error("no room for the mp3 Info frame");
    std::copy(tag, tag + tagSize, out.begin());
    return out;
}

}  // namespace gen::snd
