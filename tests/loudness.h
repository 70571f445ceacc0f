// How loud a sound is to a player, for the tests that listen: the loudest
// 100 ms after a 120 Hz high-pass (a phone's speaker barely carries the bass),
// the measure the generator evens its effects out on.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace loudness {

inline double toDb(double gain) { return 20.0 * std::log10(std::max(gain, 1e-9)); }

// `x` is one channel (or the mean of both) in [-1, 1] at `rate` samples a second.
inline double loudestWindowDb(const std::vector<double>& x, int rate) {
    const double a = 1.0 - std::exp(-2.0 * M_PI * 120.0 / rate);
    double y1 = 0, y2 = 0, run = 0, best = 0;
    const size_t win = size_t(rate / 10);
    std::vector<double> hp(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        y1 += a * (x[i] - y1);
        y2 += a * ((x[i] - y1) - y2);
        hp[i] = x[i] - y1 - y2;
        run += hp[i] * hp[i];
        if (i >= win) run -= hp[i - win] * hp[i - win];
        best = std::max(best, run);
    }
    return toDb(std::sqrt(std::max(best, 0.0) / double(win)));
}

}  // namespace loudness
