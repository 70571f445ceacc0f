/*
 * Gathers what steps and draws cost while a game runs, and prints medians, 99th percentiles and
 * extremes. addUpdate() piles step times up until addDraw() closes the frame: the draw takes the
 * pending steps as its own and sets them back to zero, so steps must be reported before the draw
 * that shows them. Both feed the binned distributions and two sets of raw samples, the first
 * kMinute and a ring of the latest. print() only reads what they left.
 */
#include "run_stats.h"

#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {

namespace {

constexpr double kLowest = 1e-5;
constexpr int kBins = 2600;  // 1e-5 * 1.01^2600 is past 1e6
const double kLogStep = std::log(1.01);

// Bin 0 also takes NaN, since the test is negated. Bin b above it runs from kLowest * 1.01^(b-1)
// to kLowest * 1.01^b: 1.0 gives log(1e5) / log(1.01) = 1157.04, so bin 1158, whose middle is
// about 1.0046.
int binOf(double v) {
    if (!(v > kLowest)) return 0;
    return std::min(kBins - 1, 1 + int(std::log(v / kLowest) / kLogStep));
}

// Sorts its own copy, so the caller's samples keep their order. The nearest rank is taken without
// interpolation: 3600 samples at 0.99 give 3563.51, so index 3563.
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
    // Ranks count from 0. With 50 values or fewer, p99 rounds to the last rank and so gives the
    // exact maximum.
    long long rank = std::min(count_ - 1, (long long)(p * double(count_ - 1) + 0.5));
    if (rank == count_ - 1) return max_;
    long long seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += bins_[size_t(b)];
        // The bin wanted is the first where the running count exceeds the rank: with 3 and 2
        // values in two bins, rank 3 passes the first and lands in the second.
        if (seen <= rank) continue;
        // The middle of the bin, kept inside what was seen.
        double mid = b == 0 ? min_ : kLowest * std::exp((double(b) - 0.5) * kLogStep);
        return std::clamp(mid, min_, max_);
    }
    return max_;
}

namespace {

// While the ring fills, `next` moves along with its size and is back at 0, the oldest sample, when
// it is full.
void keep(std::vector<double>& ring, size_t& next, double v) {
    if (ring.size() < RunStats::kMinute) ring.push_back(v);
    else ring[next] = v;
    next = (next + 1) % RunStats::kMinute;
}

}  // namespace

void RunStats::addUpdate(double ms) {
    update_.add(ms);
    pendingStepMs_ += ms;
    ++pendingSteps_;
    if (first_.update.size() < kMinute) first_.update.push_back(ms);
    keep(last_.update, last_.nextUpdate, ms);
}

namespace {

std::string screenName(const Scene* scene) {
    Layer* layer = scene ? scene->screenLayer() : nullptr;
    return layer ? layer->className() : "Scene";
}

}  // namespace

void RunStats::addDraw(long long frame, double ms, int drawCalls, int triangles, bool full, const Scene* scene) {
    draw_.add(ms);
    calls_.add(drawCalls);
    triangles_.add(triangles);
    if (first_.draw.size() < kMinute) {
        first_.draw.push_back(ms);
        first_.calls.push_back(drawCalls);
    }
    // Draw times and draw calls share one index: the first keep() advances a copy, so both values
    // land in the same slot.
    size_t next = last_.nextDraw;
    keep(last_.draw, next, ms);
    keep(last_.calls, last_.nextDraw, drawCalls);
    (full ? drawFull_ : drawPart_).add(ms);
    Frame f{frame, pendingStepMs_, ms, full};
    pendingStepMs_ = 0;
    // Three steps before one draw count as two skipped frames.
    if (pendingSteps_ > 1) skipped_ += pendingSteps_ - 1;
    pendingSteps_ = 0;
    frame_.add(f.ms());
    // The run's first frame is its launch, told apart.
    if (frame_.count() > 1) {
        if (f.ms() > kFrameBudgetMs) ++overBudget_;
        if (f.ms() > longest_.ms()) longest_ = f;
    }
    // Only the pointer is compared, and the name is stored, so the scene of an earlier draw is
    // never read again.
    if (scene == scene_) return;
    std::string name = screenName(scene);
    // The first scene drawn only sets the name: there is nothing to change from.
    if (scene_) {
        if (changes_.size() < kMaxChanges) changes_.push_back({f, screen_, name});
        else ++untoldChanges_;
    }
    scene_ = scene;
    screen_ = std::move(name);
}

void RunStats::print() const {
    std::printf("stats: update median %.4f ms, p99 %.4f ms\n", update_.percentile(0.5), update_.percentile(0.99));
    std::printf("stats: draw median %.4f ms, p99 %.4f ms\n", draw_.percentile(0.5), draw_.percentile(0.99));
    std::printf("stats: draw median in part %.4f ms (%lld frames), in full %.4f ms (%lld frames)\n",
                drawPart_.percentile(0.5), drawPart_.count(), drawFull_.percentile(0.5), drawFull_.count());
    std::printf("stats: draw calls median %.0f, max %.0f; triangles median %.0f, max %.0f\n", calls_.percentile(0.5),
                calls_.percentile(1.0), triangles_.percentile(0.5), triangles_.percentile(1.0));
    // Skipped: a frame stepped but never shown, its draw left for the next
    // one's (a run paced to real time that fell behind).
    std::printf("stats: frame (steps and draw) median %.4f ms, p99 %.4f ms; after the first, over %.1f ms %lld, "
                "skipped %lld\n",
                frame_.percentile(0.5), frame_.percentile(0.99), kFrameBudgetMs, overBudget_, skipped_);
    auto frameText = [](const Frame& f) {
        char text[160];
        std::snprintf(text, sizeof text, "%.2f ms (steps %.2f, draw %.2f in %s), frame %lld", f.ms(), f.stepMs,
                      f.drawMs, f.full ? "full" : "part", f.frame);
        return std::string(text);
    };
    if (frame_.count() > 1) std::printf("stats: longest frame after the first %s\n", frameText(longest_).c_str());
    if (!changes_.empty()) {
        const ScreenChange* worst = &changes_.front();
        for (const ScreenChange& c : changes_)
            if (c.at.ms() > worst->at.ms()) worst = &c;
        std::printf("stats: longest screen change %s -> %s %s\n", worst->from.c_str(), worst->to.c_str(),
                    frameText(worst->at).c_str());
        std::printf("stats: screen changes:");
        for (const ScreenChange& c : changes_)
            std::printf(" %s->%s %.2f ms (frame %lld)", c.from.c_str(), c.to.c_str(), c.at.ms(), c.at.frame);
        if (untoldChanges_) std::printf(" and %lld more", untoldChanges_);
        std::printf("\n");
    }
    // A long run: is the first minute like the last?
    if (update_.count() < 2 * (long long)kMinute || draw_.count() < 2 * (long long)kMinute) return;
    // Reached with at least 7200 updates and 7200 draws, so the first minute and the ring have no
    // sample in common.
    auto minute = [](const char* name, const Minute& m) {
        std::printf("stats: %s minute: update p99 %.4f ms, draw p99 %.4f ms, draw calls median %.0f, max %.0f\n",
                    name, exactPercentile(m.update, 0.99), exactPercentile(m.draw, 0.99),
                    exactPercentile(m.calls, 0.5), exactPercentile(m.calls, 1.0));
    };
    minute("first", first_);
    minute("last", last_);
}

}  // namespace eng
