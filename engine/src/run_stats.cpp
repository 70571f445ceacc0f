/*
 * Collects frame timings and draw counts, then prints their percentiles. Each sample goes both
 * into a whole-run histogram with logarithmic bins and, apart from triangle counts, into plain
 * buffers for the first and latest kMinute frames. Histogram percentiles are estimates from bin
 * middles, while those of the two minutes come from sorting the samples.
 */
#include "run_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {

namespace {

constexpr double kLowest = 1e-5;
constexpr int kBins = 2600;  // 1e-5 * 1.01^2600 is past 1e6
const double kLogStep = std::log(1.01);

int binOf(double v) {
    // Written as a negation so that NaN lands in bin 0 too. Above that the bin is logarithmic:
    // 0.001 is 100 times kLowest, log(100) / log(1.01) is about 462.8, so it goes to bin 463.
    if (!(v > kLowest)) return 0;
    return std::min(kBins - 1, 1 + int(std::log(v / kLowest) / kLogStep));
}

// Takes its vector by value, so sorting leaves the caller's ring in order.
double exactPercentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

Distribution::Distribution() : bins_(size_t(kBins), 0) {}

void Distribution::add(double v) {
    min_ = count_ == 0 ? v : std::min(min_, v);
    max_ = count_ == 0 ? v : std::max(max_, v);
    ++count_;
    ++bins_[size_t(binOf(v))];
}

double Distribution::percentile(double p) const {
    if (count_ == 0) return 0;
    long long rank = std::min(count_ - 1, (long long)(p * double(count_ - 1) + 0.5));
    // The top rank is answered exactly: with 10 values, p = 0.99 gives rank 9, the last, and so
    // the maximum.
    if (rank == count_ - 1) return max_;
    long long seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += bins_[size_t(b)];
        if (seen <= rank) continue;
        // The middle of the bin, kept inside what was seen.
        double mid = b == 0 ? min_ : kLowest * std::exp((double(b) - 0.5) * kLogStep);
        return std::clamp(mid, min_, max_);
    }
    return max_;
}

namespace {

void keep(std::vector<double>& ring, size_t& next, double v) {
    if (ring.size() < RunStats::kMinute) ring.push_back(v);
    else ring[next] = v;
    // Advances while the ring is still filling too, so it is back at 0, the oldest sample, when
    // the first overwrite comes.
    next = (next + 1) % RunStats::kMinute;
}

}  // namespace

void RunStats::addUpdate(double ms) {
    update_.add(ms);
    if (first_.update.size() < kMinute) first_.update.push_back(ms);
    keep(last_.update, last_.nextUpdate, ms);
}

void RunStats::addDraw(double ms, int drawCalls, int triangles) {
    draw_.add(ms);
    calls_.add(drawCalls);
    triangles_.add(triangles);
    if (first_.draw.size() < kMinute) {
        first_.draw.push_back(ms);
        first_.calls.push_back(drawCalls);
    }
    // Draw times and call counts share one position. The first keep advances a copy, so both write
    // the same slot and nextDraw moves once per frame.
    size_t next = last_.nextDraw;
    keep(last_.draw, next, ms);
    keep(last_.calls, last_.nextDraw, drawCalls);
}

void RunStats::print() const {
    std::printf("stats: update median %.4f ms, p99 %.4f ms\n", update_.percentile(0.5), update_.percentile(0.99));
    std::printf("stats: draw median %.4f ms, p99 %.4f ms\n", draw_.percentile(0.5), draw_.percentile(0.99));
    std::printf("stats: draw calls median %.0f, max %.0f; triangles median %.0f, max %.0f\n", calls_.percentile(0.5),
                calls_.percentile(1.0), triangles_.percentile(0.5), triangles_.percentile(1.0));
    // A long run: is the first minute like the last?
    if (update_.count() < 2 * (long long)kMinute || draw_.count() < 2 * (long long)kMinute) return;
    auto minute = [](const char* name, const Minute& m) {
        std::printf("stats: %s minute: update p99 %.4f ms, draw p99 %.4f ms, draw calls median %.0f, max %.0f\n",
                    name, exactPercentile(m.update, 0.99), exactPercentile(m.draw, 0.99),
                    exactPercentile(m.calls, 0.5), exactPercentile(m.calls, 1.0));
    };
    minute("first", first_);
    minute("last", last_);
}

}  // namespace eng
