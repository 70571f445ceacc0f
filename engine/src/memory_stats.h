// The process's memory as --stats reports it: the pages it wrote, counted
// cheaply every frame and dearly when they grew, and on each screen of a run.
#pragma once

#include <string>
#include <vector>

namespace eng {

class Scene;

// The process's own memory (kB): the pages it has written, from
// /proc/self/smaps_rollup; -1 where the kernel does not say. Clean private
// pages are left out: they are library pages that no other process happens to
// map at the moment, and they come and go with the other processes.
long privateMemoryKb();

// The highest private memory of a run: counted again (dearly) whenever the
// cheap count of anonymous pages passes its last high by a step, so it comes
// within that step of the true peak at a few readings a run.
class PrivatePeak {
public:
    void sample(long long frame);
    // A count taken anyway (at the end of the run, after its first minute).
    void note(long long frame, long kb);
    long kb() const { return peakKb_; }
    long long frame() const { return frame_; }

private:
    static constexpr long kStepKb = 64;
    long highAnonymousKb_ = -kStepKb;
    long peakKb_ = -1;
    long long frame_ = 0;
};

// Private memory on each screen a run went through, counted every half second
// (a count costs up to a millisecond): the last count before the screen went,
// so a path through the screens shows what piles up on the way.
class ScreenMemory {
public:
    void sample(long long frame, const Scene* scene);
    void print() const;

private:
    static constexpr long long kEvery = 30;  // frames
    static constexpr size_t kMaxScreens = 64;
    struct Screen {
        std::string name;
        long kb;
    };
    std::vector<Screen> screens_;
    long long untold_ = 0;
    const Scene* scene_ = nullptr;
    long long next_ = 0;
};

}  // namespace eng
