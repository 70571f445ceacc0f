// Determinism: one scripted run, with laps, crashes, game overs and races
// started again from the result panel, gives the same state at the same
// frames every time, and drawing it changes nothing the game computes. The
// run goes twice without drawing (--no-render) and twice drawn offscreen
// (--headless); every state dump of the four is compared whole.
#include "race_runs.h"

using namespace race_runs;

namespace {

constexpr long long kLength = 6000;
constexpr long long kEvery = 50;  // a state dump every so many frames

// Pedals by touch, key and pad, and the result panel's play button pressed
// every 90 frames (in a race that spot is a tap on the throttle half).
std::string drive() {
    std::string s = tap(40, {900, 320}) + line(150, "down 200 320") + line(170, "up 200 320") +
                    line(400, "key Right") + line(460, "keyup Right") + line(700, "pad down lefttrigger") +
                    line(720, "pad up lefttrigger");
    for (long long f = 600; f < kLength; f += 90) s += tap(f, kPlayButton);
    return s;
}


}  // namespace

TEST(Determinism, TheSameRunGivesTheSameStateDrawnOrNot) {
    const std::vector<long long> at = frames(kEvery, kLength - 1, kEvery);
    RaceRun first = race(kBase, {"--no-render"}, kLength, at, drive());
    ASSERT_EQ(first.states.size(), at.size());

    // The run is worth comparing: laps are scored, races end and start again.
    int topScore = 0;
    for (const auto& [f, s] : first.states) topScore = std::max(topScore, s["globals"]["score"].get<int>());
    EXPECT_GE(topScore, 1);
    EXPECT_GE(first.gameOvers().size(), 2u);
    EXPECT_GE(first.when("scene_replaced", "scene", "Level1").size(), 2u);

    for (const char* mode : {"--no-render", "--headless", "--headless"}) {
        SCOPED_TRACE(mode);
        RaceRun again = race(kBase, {mode}, kLength, at, drive());
        ASSERT_EQ(again.states.size(), at.size());
        for (long long f : at)
            EXPECT_EQ(again.at(f), first.at(f)) << "frame " << f << ": " << json::diff(first.at(f), again.at(f)).dump();
        EXPECT_EQ(again.gameOvers(), first.gameOvers());
    }
}
