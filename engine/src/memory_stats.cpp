#include "memory_stats.h"

#include "engine/node.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace eng {

namespace {

// The process's anonymous resident memory (kB), from /proc/self/statm: the
// kernel's own counters, read in microseconds where smaps_rollup walks every
// mapping (close to a millisecond with the driver loaded). -1 where unknown.
long anonymousMemoryKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0, shared = 0;
    if (!(in >> size >> resident >> shared)) return -1;
    return (resident - shared) * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

long privateMemoryKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "Private_Dirty: %ld kB", &kb) == 1) return kb;
    }
    return -1;
}

void PrivatePeak::sample(long long frame) {
    const long anonymous = anonymousMemoryKb();
    if (anonymous < 0 || anonymous < highAnonymousKb_ + kStepKb) return;
    highAnonymousKb_ = anonymous;
    note(frame, privateMemoryKb());
}

void PrivatePeak::note(long long frame, long kb) {
    if (kb <= peakKb_) return;
    peakKb_ = kb;
    frame_ = frame;
}

void ScreenMemory::sample(long long frame, const Scene* scene) {
    if (scene != scene_) {
        scene_ = scene;
        Layer* layer = scene ? scene->screenLayer() : nullptr;
        if (screens_.size() < kMaxScreens) screens_.push_back({layer ? layer->className() : "Scene", -1});
        else ++untold_;
        next_ = frame;  // and once on the new screen's first frame
    }
    if (frame < next_) return;
    next_ = frame + kEvery;
    if (untold_ == 0) screens_.back().kb = privateMemoryKb();
}

void ScreenMemory::print() const {
    if (screens_.empty()) return;
    std::printf("stats: private memory on each screen, last counted before it went:");
    for (const Screen& s : screens_) std::printf(" %s %.1f MB", s.name.c_str(), s.kb / 1024.0);
    if (untold_) std::printf(" and %lld more screens", untold_);
    std::printf("\n");
}

}  // namespace eng
