// The per-frame figures `--stats` reports, kept in bounded memory: a long run
// must not grow the memory it reports. The whole run goes into bins 1 % wide;
// the first and the latest minute keep their samples.
#pragma once

#include <cstddef>
#include <cstdint>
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

class RunStats {
public:
    static constexpr size_t kMinute = 3600;  // frames

    void addUpdate(double ms);
    void addDraw(double ms, int drawCalls, int triangles);
    // The lines from update median to the first and last minute.
    void print() const;

private:
    Distribution update_, draw_, calls_, triangles_;
    // A minute of samples: the first one, or a ring of the latest.
    struct Minute {
        std::vector<double> update, draw, calls;
        size_t nextUpdate = 0, nextDraw = 0;
    };
    Minute first_, last_;
};

}  // namespace eng
