// The per-frame figures `--stats` reports, kept in bounded memory: a long run
// must not grow the memory it reports. The whole run goes into bins 1 % wide;
// the first and the latest minute keep their samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Counts of values in bins 1 % wide (values at or under 1e-5 share one bin):
// a percentile comes out within 1 % of the exact one; the largest is exact.
class Distribution {
public:
    Distribution();
    void add(double v);
    // `p` in 0..1; 0 for an empty distribution.
    double percentile(double p) const;
    long long count() const { return count_; }

private:
    std::vector<uint32_t> bins_;
    long long count_ = 0;
    double min_ = 0, max_ = 0;
};

class Scene;

class RunStats {
public:
    static constexpr size_t kMinute = 3600;  // frames
    // A frame that takes longer misses its turn at 60 frames a second.
    static constexpr double kFrameBudgetMs = 1000.0 / 60;

    // One step of game work; the steps since the last draw belong to the
    // frame that draw ends.
    void addUpdate(double ms);
    // The draw that ends frame `frame` (the last step's number), whether it
    // was drawn in full, and the scene it drew: a scene other than the last
    // draw's makes this frame a screen change.
    void addDraw(long long frame, double ms, int drawCalls, int triangles, bool full, const Scene* scene);
    // The lines from update median to the screen changes.
    void print() const;

private:
    // A frame's cost: its steps and its draw.
    struct Frame {
        long long frame = 0;
        double stepMs = 0, drawMs = 0;
        bool full = false;
        double ms() const { return stepMs + drawMs; }
    };
    struct ScreenChange {
        Frame at;
        std::string from, to;
    };
    static constexpr size_t kMaxChanges = 64;

    Distribution update_, draw_, calls_, triangles_, frame_, drawPart_, drawFull_;
    double pendingStepMs_ = 0;
    int pendingSteps_ = 0;
    long long overBudget_ = 0, skipped_ = 0;
    Frame longest_;
    const Scene* scene_ = nullptr;
    std::string screen_;
    std::vector<ScreenChange> changes_;
    long long untoldChanges_ = 0;
    // A minute of samples: the first one, or a ring of the latest.
    struct Minute {
        std::vector<double> update, draw, calls;
        size_t nextUpdate = 0, nextDraw = 0;
    };
    Minute first_, last_;
};

}  // namespace eng
