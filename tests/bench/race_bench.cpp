// Benchmarks of the race's per-frame work, on the null renderer: the game's
// own step, and building the frame's draw list, also after a long race has
// left thousands of faded trails behind.
#include "app/game_state.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/gfx.h"
#include "race/Level1.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct RaceFixture {
    std::unique_ptr<eng::Gfx> gfx = eng::createNullGfx();
    RaceFixture() {
        auto& d = eng::Director::get();
        d.setWindowSize({1136, 640}, {1136, 640});
        d.setGfx(gfx.get());
        d.assets().setRoot(LAPTAP_ASSET_DIR);
        std::string data = (std::filesystem::temp_directory_path() / "laptap-bench").string();
        eng::setWritableDir(data);
        d.runWithScene(Level1::createScene());
    }
    ~RaceFixture() { eng::Director::get().shutdown(); }
    Level1& race() { return *static_cast<Level1*>(eng::Director::get().runningScene()->screenLayer()); }
};

void BM_RaceStep(benchmark::State& state) {
    RaceFixture f;
    for (auto _ : state) eng::Director::get().step();
}
BENCHMARK(BM_RaceStep);

void BM_RaceDraw(benchmark::State& state) {
    RaceFixture f;
    // Leave `range(0)` trails behind, as taps over a long race do.
    for (int i = 0; i < state.range(0); ++i) {
        if (i % 2) f.race().spawnBrakes();
        else f.race().spawnAcc();
        f.race().brakeStreaks.clear();
        f.race().accStreaks.clear();
    }
    for (int i = 0; i < 120; ++i) eng::Director::get().step();  // let them fade
    for (auto _ : state) eng::Director::get().render();
}
BENCHMARK(BM_RaceDraw)->Arg(0)->Arg(3600);

}  // namespace

BENCHMARK_MAIN();
