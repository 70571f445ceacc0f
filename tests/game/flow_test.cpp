// The whole way through the real binary, as a player goes: launch, splash,
// garage, a car bought and chosen, the track selection, a circuit bought, a
// race to its crash, the race again, home, and Back ending the application;
// then what a relaunch finds in the store and the unlock files.
#include "menu_runs.h"
#include "race_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace menu_runs;
using GameRun = testing_game::Run;
using testing_game::runGame;

namespace {

// Garage spots (the garage view's y is below 0), track selection spots, and
// the result panel's buttons in window points.
const Spot kPlay{580, 70}, kGarageRight{936, -320}, kGarageBuy{568, -580}, kGarageSelect{1036, -610};
const Spot kTracksRight{936, 320}, kTracksLeft{200, 320}, kTracksBuy{568, 50}, kTracksSelect{1036, 40};
const Spot kAgain{race_runs::kPlayButton.x, 640 - race_runs::kPlayButton.y};
const Spot kRaceHome{race_runs::kHomeButton.x, 640 - race_runs::kHomeButton.y};

// The splash hands over at frame 300; the garage's play slide takes 60 frames.
constexpr int kGarage = 310, kGarageView = kGarage + 80;
constexpr int kTracks = kGarageView + 60;
constexpr int kRace = kTracks + 80;
// The result panel slides in after the game over; this long after, it stands.
constexpr int kPanelIn = 150;

std::vector<long long> gameOvers(const GameRun& run) {
    std::vector<long long> out;
    for (auto& e : events(run, "service"))
        if (e["name"] == "submitScore") out.push_back(e["frame"].get<long long>());
    return out;
}

std::vector<std::string> scenes(const GameRun& run) {
    std::vector<std::string> out;
    for (auto& e : events(run, "scene_replaced")) out.push_back(e["scene"]);
    return out;
}

// The script from a first launch with 160 coins in the bank.
GameRun playThrough(const Script& script, long long frames) {
    std::string dir = seededDir({{"Distance", 160}});
    GameRun run = runGame({"--no-render", "--frames", std::to_string(frames)}, script.str(), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run;
}

}  // namespace

TEST(Flow, LaunchToTheEndAndARelaunch) {
    Script s;
    // The garage: play, the pink car (50 coins) bought and chosen.
    s.tap(kGarage, kPlay).tap(kGarageView, kGarageRight).tap(kGarageView + 20, kGarageBuy);
    s.state(kGarageView + 40, "garage.json").tap(kGarageView + 50, kGarageSelect);
    // The track selection: the second circuit (100 coins) bought, then the
    // first one raced.
    s.state(kTracks, "tracks.json").tap(kTracks + 10, kTracksRight).tap(kTracks + 30, kTracksBuy);
    s.state(kTracks + 50, "bought.json").tap(kTracks + 60, kTracksLeft).tap(kRace, kTracksSelect);
    s.state(kRace + 10, "race.json");

    // A race ends when an opponent hits; only a run tells when, so each later
    // step is added once the one before it has been seen.
    const long long kLong = 4000;
    std::vector<long long> overs = gameOvers(playThrough(s, kRace + kLong));
    ASSERT_EQ(overs.size(), 1u) << "the first race ends in a crash";
    const int again = int(overs[0]) + kPanelIn;
    s.tap(again, kAgain);
    overs = gameOvers(playThrough(s, again + kLong));
    ASSERT_EQ(overs.size(), 2u) << "the race again, to its own crash";
    const int home = int(overs[1]) + kPanelIn;
    s.tap(home, kRaceHome).state(home + 10, "home.json").back(home + 20);
    GameRun run = playThrough(s, home + 100);

    EXPECT_TRUE(ended(run)) << "Back on the fresh garage ends the application";
    EXPECT_EQ(scenes(run), (std::vector<std::string>{"CarMenu", "MainMenu", "Level1", "Level1", "CarMenu"}));
    json garage = run.state("garage.json");
    EXPECT_EQ(garage["globals"]["vehicles"], json::array({1, 1, 0, 0, 0}));
    EXPECT_EQ(garage["layer"]["coinLabel"], "110");
    json selection = run.state("tracks.json");
    EXPECT_EQ(selection["screen"], "MainMenu");
    EXPECT_EQ(selection["layer"]["coinLabel"], "110");
    EXPECT_EQ(run.state("bought.json")["layer"]["coinLabel"], "10");
    json race = run.state("race.json");
    EXPECT_EQ(race["screen"], "Level1");
    EXPECT_EQ(race["globals"]["carSelected"], 1);
    EXPECT_FLOAT_EQ(race["globals"]["speedLimit"].get<float>(), 2.2f) << "the pink car's tuning";
    json back = run.state("home.json");
    EXPECT_EQ(back["screen"], "CarMenu");
    const int bank = back["globals"]["total"];
    EXPECT_GT(bank, 10) << "laps earned coins";
    EXPECT_EQ(back["layer"]["coinLabel"], std::to_string(bank));

    // A relaunch finds all of it.
    EXPECT_EQ(readText(run.dir + "/data/vehicles.txt"), "1\n1\n0\n0\n0\n");
    EXPECT_EQ(readText(run.dir + "/data/character.txt"), "1\n1\n0\n0\n0\n");
    EXPECT_EQ(storedKey(run.dir, "Distance"), bank);
    EXPECT_EQ(storedKey(run.dir, "CarChoose"), 1);
    EXPECT_EQ(storedKey(run.dir, "TrackChoose"), 0);
    EXPECT_EQ(storedKey(run.dir, "HIGHSCORE"), back["globals"]["highScore"].get<int>());
    GameRun relaunch = runGame({"--no-render", "--start", "tracks", "--frames", "3"}, Script().state(2, "s.json").str(),
                               run.dir);
    ASSERT_EQ(relaunch.exitCode, 0) << relaunch.err;
    json l = relaunch.state("s.json")["layer"];
    EXPECT_EQ(l["coinLabel"], std::to_string(bank));
    EXPECT_EQ(l["tracks"][1]["colour"], json::array({255, 255, 255}));
    EXPECT_EQ(l["tracks"][2]["colour"], json::array({0, 0, 0}));
}
