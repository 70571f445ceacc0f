// Benchmarks of the race's per-frame work, on the null renderer: the game's
// own step on each circuit, and building the frame's draw list, also after a
// long race on the base circuit has left thousands of faded trails behind.
#include "app/entry.h"
#include "app/game_state.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/product.h"
#include "engine/gfx.h"
#include "app/screens.h"
#include "race/RaceLayer.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct RaceFixture {
    std::unique_ptr<eng::Gfx> gfx = eng::createNullGfx();
    explicit RaceFixture(int track = 1) {
        auto& d = eng::Director::get();
        eng::setProductName(kProductName);
        d.setWindowSize({1136, 640}, {1136, 640});
        d.setGfx(gfx.get());
        d.assets().setRoot(LAPTAP_ASSET_DIR);
        std::string data = (std::filesystem::temp_directory_path() / "laptap-bench").string();
        eng::setWritableDir(data);
        d.runWithScene(createRaceScene(track));
    }
    ~RaceFixture() { eng::Director::get().shutdown(); }
    RaceLayer& race() { return *static_cast<RaceLayer*>(eng::Director::get().runningScene()->screenLayer()); }
};

// The argument is the circuit, 1 to 5. A race that has ended is started
// again off the clock, so the figure is that of races running (and of the
// crash shakes' frames, about one in fifteen).
void BM_RaceStep(benchmark::State& state) {
    const int track = int(state.range(0));
    RaceFixture f(track);
    auto& d = eng::Director::get();
    for (auto _ : state) {
        d.step();
        if (gameOverValue) {
            state.PauseTiming();
            d.replaceScene(createRaceScene(track));
            d.step();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RaceStep)->DenseRange(1, 5);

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
