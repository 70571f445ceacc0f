// soundreport ASSETDIR OUTFILE: measures every .wav and .mp3 under ASSETDIR
// as the game hears it (decoded by SDL2_mixer into a 44.1 kHz stereo device)
// and writes a Markdown table: length, peak, RMS, loudness, DC and the level
// of the first and last samples (a click if it is far above silence).
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The floor meets the formula where it takes over: a gain of 1e-9 is exactly -180 dB, so silence
// gives a finite number instead of minus infinity. Half of full scale gives about -6.0.
double toDb(double g) { return g > 1e-9 ? 20.0 * std::log10(g) : -180.0; }

struct Row {
    std::string name;
    bool ok = false;
    double seconds = 0, peakDb = 0, rmsDb = 0, loudDb = 0, dc = 0, edgeDb = 0;
};

// Loudness here is the loudest 100 ms of the sound after a 120 Hz high-pass,
// the measure the generator evens its effects out on.
double loudestWindowDb(const std::vector<double>& mono, int rate) {
    // One-pole smoothing factor for a 120 Hz corner, about 0.017 at 44100 Hz.
    const double a = 1.0 - std::exp(-2.0 * M_PI * 120.0 / rate);
    double y1 = 0, y2 = 0;
    std::vector<double> hp(mono.size());
    // Two first-order high-passes in a row: each tracks the slow part of its input and subtracts
    // it, so a constant offset fades out and adds little to the loudness.
    for (size_t i = 0; i < mono.size(); ++i) {
        y1 += a * (mono[i] - y1);
        const double h1 = mono[i] - y1;
        y2 += a * (h1 - y2);
        hp[i] = h1 - y2;
    }
    const size_t win = size_t(rate / 10);
    double run = 0, best = 0;
    // A running sum of squares over the last `win` samples, 4410 at 44100 Hz: each step adds the
    // new sample and drops the one that has just left the window.
    for (size_t i = 0; i < hp.size(); ++i) {
        run += hp[i] * hp[i];
        if (i >= win) run -= hp[i - win] * hp[i - win];
        best = std::max(best, run);
    }
    // The divisor is the full window even for a shorter sound, so a steady 50 ms sound reads about
    // 3 dB below its own RMS.
    return toDb(std::sqrt(std::max(best, 0.0) / double(win)));
}

Row measure(const std::string& name, const std::string& path, int rate, int channels) {
    Row r;
    r.name = name;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return r;
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    // `alen` counts bytes; a 16-bit stereo frame takes four of them.
    const size_t frames = chunk->alen / sizeof(int16_t) / size_t(channels);
    std::vector<double> mono(frames);
    double peak = 0, sum = 0, sq = 0;
    for (size_t f = 0; f < frames; ++f) {
        double m = 0;
        for (int c = 0; c < channels; ++c) {
            // Dividing by 32768 maps the lowest sample, -32768, to exactly -1, so the peak cannot
            // exceed 0 dBFS.
            const double v = pcm[f * size_t(channels) + size_t(c)] / 32768.0;
            peak = std::max(peak, std::fabs(v));
            sum += v;
            sq += v * v;
            m += v;
        }
        mono[f] = m / channels;
    }
    // Counts samples over all channels, matching `sum` and `sq`; the minimum of 1 avoids a
    // division by zero for an empty sound.
    const double n = std::max<double>(1.0, double(frames) * channels);
    r.ok = true;
    r.seconds = double(frames) / rate;
    r.peakDb = toDb(peak);
    r.rmsDb = toDb(std::sqrt(sq / n));
    // Measured on the channel average, so opposite signals in left and right cancel here though
    // they still count in peak and RMS.
    r.loudDb = loudestWindowDb(mono, rate);
    r.dc = sum / n;
    // An empty sound has no first or last sample to read, hence the check on `frames`.
    r.edgeDb = frames ? toDb(std::max(std::fabs(mono.front()), std::fabs(mono.back()))) : -180.0;
    Mix_FreeChunk(chunk);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundreport ASSETDIR OUTFILE\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".wav" || ext == ".mp3"))
            names.push_back(fs::relative(it->path(), root).generic_string());
    }
    if (ec) {
        std::fprintf(stderr, "soundreport: cannot read %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    // Directory iteration has no defined order; sorting keeps the table's rows stable between
    // runs.
    std::sort(names.begin(), names.end());

    // Must come before SDL_Init, which picks the driver. The 0 keeps a driver already set in the
    // environment; otherwise the dummy one needs no sound hardware.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "soundreport: no audio device: %s\n", SDL_GetError());
        return 1;
    }
    Mix_Init(MIX_INIT_MP3);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    // SDL_mixer converts each loaded sound to the device's format, and measure() reads the result
    // as int16_t, so another format would give meaningless numbers.
    if (format != AUDIO_S16SYS) {
        std::fprintf(stderr, "soundreport: the device is not 16-bit\n");
        return 1;
    }

    std::ostringstream t;
    t << "| sound | bytes | length (s) | peak (dBFS) | RMS (dBFS) | loudest 100 ms (dBFS) | DC | edges (dBFS) |\n";
    t << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    int failed = 0;
    for (const std::string& name : names) {
        const fs::path path = root / name;
        const Row r = measure(name, path.string(), rate, channels);
        char line[256];
        // Mix_GetError still describes this file's failure, because the row is written before the
        // next load.
        if (!r.ok) {
            std::snprintf(line, sizeof line, "| %s | %ju | failed to load: %s | | | | | |\n", name.c_str(),
                          uintmax_t(fs::file_size(path)), Mix_GetError());
            ++failed;
        } else {
            std::snprintf(line, sizeof line, "| %s | %ju | %.3f | %.1f | %.1f | %.1f | %.5f | %.0f |\n", name.c_str(),
                          uintmax_t(fs::file_size(path)), r.seconds, r.peakDb, r.rmsDb, r.loudDb, r.dc, r.edgeDb);
        }
        t << line;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();

    std::ofstream out(argv[2]);
    out << t.str();
    std::fputs(t.str().c_str(), stdout);
    if (!out) {
        std::fprintf(stderr, "soundreport: cannot write %s\n", argv[2]);
        return 1;
    }
    // One unreadable sound makes the exit code 1, though the whole table has been written by then.
    return failed ? 1 : 0;
}
