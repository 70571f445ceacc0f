// How a race ends: the crash with an active opponent, the camera shake, the
// game-over step with its saves and services, the result panel and its
// buttons, pausing through the shake, and the race after.
#include "race_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace race_runs;

namespace {

const std::string kLeaderboardId = "CgkIlaptapboard01Q";

struct Ending {
    long long crash = 0, over = 0;
};

// Where a run ends when nothing else happens: the contact's frame and the
// game-over frame, from a first run with the same arguments and script.
Ending endingOf(const std::vector<std::string>& args, const std::string& script = "", long long length = 3000,
                const Track& track = kBase) {
    RaceRun probe = race(track, args, length, {}, script);
    Ending e;
    auto crashes = probe.effects("res/accident.wav");
    auto overs = probe.gameOvers();
    EXPECT_FALSE(crashes.empty());
    EXPECT_EQ(overs.size(), 1u);
    if (!crashes.empty()) e.crash = crashes.front();
    if (!overs.empty()) e.over = overs.front();
    return e;
}

// What happened in one frame.
std::vector<std::string> storyOf(const RaceRun& r, long long frame) { return r.story(frame, frame); }

// What the leaderboard was sent at each game over.
std::vector<std::string> submitted(const RaceRun& r) {
    std::vector<std::string> out;
    for (auto& ev : r.events)
        if (ev["event"] == "service" && ev["name"] == "submitScore") out.push_back(ev["args"]);
    return out;
}

json nodePosition(const RaceRun& r, long long f, const char* node) { return r.layer(f)["nodes"][node]["position"]; }

}  // namespace

TEST(Crash, FromTheContactToTheResultPanel) {
    Ending end = endingOf({});
    ASSERT_GT(end.crash, 0);
    RaceRun r = race(kBase, {}, end.over + 300, frames(end.crash - 1, end.over + 10), "");
    // The crash is heard twice at the contact: the contact handler and the shake.
    EXPECT_EQ(r.effects("res/accident.wav"), (std::vector<long long>{end.crash, end.crash}));
    // The shake lasts about 0.91 s, then the game-over step runs.
    EXPECT_EQ(end.over - end.crash, 55);

    // Through the shake the race stands still and the camera trembles around
    // its place by at most half the intensity of 10.
    float playerAngle = r.globals(end.crash)["a"], opponentAngle = r.globals(end.crash)["b"];
    int displaced = 0;
    for (long long f = end.crash; f < end.over; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(r.globals(f)["a"].get<float>(), playerAngle);
        EXPECT_EQ(r.globals(f)["b"].get<float>(), opponentAngle);
        EXPECT_EQ(r.layer(f)["runState"], 0);
        EXPECT_EQ(r.globals(f)["gameOverValue"], false);
        auto cam = nodePosition(r, f, "camera");
        ASSERT_TRUE(cam.is_array());
        float dx = cam[0].get<float>() - 668, dy = cam[1].get<float>() - 200;
        EXPECT_LE(std::abs(dx), 5.001f);
        EXPECT_LE(std::abs(dy), 5.001f);
        EXPECT_EQ(cam[2], 370);  // keeps its height
        displaced += dx != 0 || dy != 0;
    }
    EXPECT_GT(displaced, 20);

    // The game-over step: best score saved and flushed, submitted, bank saved.
    EXPECT_EQ(storyOf(r, end.over), (std::vector<std::string>{"store:HIGHSCORE=2", "flush", "service:submitScore",
                                                            "store:Distance=2", "flush"}));
    EXPECT_EQ(submitted(r), std::vector<std::string>{kLeaderboardId + ",2"});
    const json& g = r.globals(end.over);
    EXPECT_EQ(g["totalRounds"], 1);
    EXPECT_EQ(g["gameOverValue"], true);
    EXPECT_EQ(g["highScore"], 2);
    EXPECT_EQ(g["sco"], "2");
    EXPECT_EQ(g["high"], "2");
    EXPECT_EQ(r.layer(end.over)["runState"], 2);
    // The camera is gone (the default camera draws from now on) and the panel is in view.
    EXPECT_FALSE(r.layer(end.over)["nodes"].contains("camera"));
    EXPECT_EQ(nodePosition(r, end.over, "resultLayer"), json::parse("[-130, 10, 0]"));
    EXPECT_EQ(nodePosition(r, end.over, "pauseLayer"), json::parse("[2000, 20000, 0]"));
    // The coin spins on; nothing else happens for the rest of the run.
    EXPECT_NE(r.layer(end.over + 10)["nodes"]["coin"]["rotation"], r.layer(end.over)["nodes"]["coin"]["rotation"]);
    EXPECT_EQ(r.gameOvers().size(), 1u);
    EXPECT_EQ(r.effects("res/accident.wav").size(), 2u);
    EXPECT_TRUE(r.services("showCBInterstitial").empty());
}

// What the player's presses lead to: clicks, services, the Back line and the
// next screen, without the next screen's own set-up (its store loads, its log).
std::vector<std::string> responses(const RaceRun& r, long long from, long long to) {
    std::vector<std::string> out;
    for (auto& s : r.story(from, to))
        if (s.rfind("effect:", 0) == 0 || s.rfind("service:", 0) == 0 || s.rfind("scene:", 0) == 0 ||
            s == "log:yoooooooooooooo" || s == "pause" || s == "resume")
            out.push_back(s);
    return out;
}

// Every circuit, left alone from a fresh install, ends the same way: the
// crash heard twice, the shake, then the game-over step's saves and
// submission, the layer and the result panel where the circuit puts them.
TEST(Crash, OnEveryCircuitTheGameOverSavesTheScoresAndShowsTheResultPanel) {
    struct Case {
        const Track& track;
        int score;
    };
    for (const Case& row : {Case{kBase, 2}, Case{kSnow, 6}, Case{kWater, 3}, Case{kDesert, 6}, Case{kGreen, 6}}) {
        SCOPED_TRACE(row.track.raceClass);
        Ending end = endingOf({}, "", 3000, row.track);
        ASSERT_GT(end.crash, 0);
        RaceRun r = race(row.track, {}, end.over + 22, {end.crash, end.over - 1, end.over, end.over + 19},
                         line(end.over + 20, "key back"));
        EXPECT_EQ(r.effects("res/accident.wav"), (std::vector<long long>{end.crash, end.crash}));
        // About 0.91 s of shake (a crash found in the step shakes from its own frame).
        EXPECT_NEAR(end.over - end.crash, 55, 1);
        const std::string s = std::to_string(row.score);
        EXPECT_EQ(storyOf(r, end.over), (std::vector<std::string>{"store:HIGHSCORE=" + s, "flush", "service:submitScore",
                                                                "store:Distance=" + s, "flush"}));
        EXPECT_EQ(r.globals(end.over)["sco"], s);
        EXPECT_EQ(r.globals(end.over)["high"], s);
        // A fresh install's first run: every coin it took is new in the
        // bank, and any score beats the best of 0.
        EXPECT_EQ(r.layer(end.over)["labels"]["resultCoins"], "+" + s);
        EXPECT_EQ(r.layer(end.over)["newBest"], true);
        EXPECT_EQ(r.layer(end.over - 1)["runState"], 0);
        EXPECT_EQ(r.layer(end.over)["runState"], 2);
        EXPECT_EQ(r.layer(end.crash)["position"], json::array({row.track.layerX, 0}));
        EXPECT_EQ(r.layer(end.over)["position"], json::array({row.track.gameOverLayerX, 0}));
        EXPECT_EQ(nodePosition(r, end.over, "resultLayer"), json::array({row.track.resultPanel.x, row.track.resultPanel.y, 0}));
        EXPECT_FALSE(r.layer(end.over)["nodes"].contains("camera"));
        EXPECT_EQ(r.gameOvers().size(), 1u);
        // The race stands still from the crash on.
        EXPECT_EQ(r.angle(row.track, end.over + 19), r.angle(row.track, end.crash));
        // Back on the result panel: the garage, without a click; only the
        // base circuit writes a line for the key.
        std::vector<std::string> back = {"scene:CarMenu"};
        if (row.track.number == 1) back.insert(back.begin(), "log:yoooooooooooooo");
        EXPECT_EQ(responses(r, end.over + 1, end.over + 22), back);
    }
}

// The snow circuit's rings only touch, near (570, 325): however the cars
// meet, in races of every length, the player's car is near that point, a
// quarter of its ring away from the far side. (The crash bodies are boxes
// of a car's size and more, so they meet up to some 35 degrees off it.)
TEST(Crash, OnTheSnowOnlyWhereTheRingsTouch) {
    // Races restarted by the play button (a throttle tap while racing), with
    // every opponent on from the first frame of the first.
    std::string script;
    for (int k = 1; k <= 4; ++k) script += line(1, "set var" + std::to_string(k) + "=1");
    for (long long f = 300; f < 9000; f += 90) script += tap(f, resultButton(kSnow, 400, 70));
    RaceRun probe = race(kSnow, {}, 9000, {}, script);
    std::vector<long long> crashes = probe.effects("res/accident.wav");
    crashes.erase(std::unique(crashes.begin(), crashes.end()), crashes.end());
    ASSERT_GE(crashes.size(), 4u);
    RaceRun r = race(kSnow, {}, 9000, crashes, script);
    for (long long f : crashes) {
        auto car = nodePosition(r, f, "playerCar");
        EXPECT_LT(std::hypot(car[0].get<double>() - 570, car[1].get<double>() - 325), 130) << "crash at frame " << f;
    }
}

TEST(Crash, TheShakeFollowsTheSeed) {
    auto offsetAt = [](const std::string& seed) {
        Ending end = endingOf({"--seed", seed});
        RaceRun r = race(kBase, {"--seed", seed}, end.crash + 2, {end.crash + 1});
        auto cam = nodePosition(r, end.crash + 1, "camera");
        return std::make_pair(cam[0].get<float>(), cam[1].get<float>());
    };
    auto first = offsetAt("1");
    EXPECT_EQ(offsetAt("1"), first);
    EXPECT_NE(offsetAt("7"), first);
}

TEST(Crash, ALowerScoreStillWritesAndSubmitsTheBestOne) {
    // The first race of a fresh install ends at 2; the next, arranged to meet
    // opponent 1 soon after lap 1, ends at 1.
    std::string dir = testing_game::freshDir("best-score");
    RaceRun first = race(kBase, {}, 700, {}, "", dir);
    ASSERT_EQ(first.gameOvers().size(), 1u);
    Ending end = endingOf({"--set", "b=310"});
    RaceRun second = race(kBase, {"--set", "b=310"}, end.over + 1, {end.over}, "", dir);
    ASSERT_EQ(second.gameOvers(), std::vector<long long>{end.over});
    EXPECT_EQ(storyOf(second, end.over), (std::vector<std::string>{"store:HIGHSCORE=2", "flush",
                                                                 "service:submitScore", "store:Distance=3", "flush"}));
    EXPECT_EQ(submitted(second), std::vector<std::string>{kLeaderboardId + ",2"});
    EXPECT_EQ(second.globals(end.over)["sco"], "1");
    EXPECT_EQ(second.globals(end.over)["high"], "2");
    EXPECT_EQ(second.globals(end.over)["total"], 3);
}

TEST(Crash, InterstitialOnEveryThirdGameOver) {
    const std::vector<std::string> lines = {"log:yaar", "log:yaar2.5", "service:showCBInterstitial", "log:yaar4",
                                            "log:yaar2"};
    for (int before : {0, 1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE("game overs before: " + std::to_string(before));
        std::vector<std::string> args = {"--set", "totalRounds=" + std::to_string(before)};
        Ending end = endingOf(args);
        RaceRun r = race(kBase, args, end.over + 1, {end.over});
        std::vector<std::string> story = storyOf(r, end.over);
        std::vector<std::string> head(story.begin(), story.begin() + std::min<size_t>(story.size(), 5));
        if ((before + 1) % 3 == 0) {
            EXPECT_EQ(head, lines);
        } else {
            EXPECT_EQ(story.front(), "store:HIGHSCORE=2");
        }
        EXPECT_EQ(r.globals(end.over)["totalRounds"], before + 1);
    }
}

TEST(Crash, SixRacesInOneRunAskForTheInterstitialAtTheThirdAndSixth) {
    // The play button is pressed every 90 frames; in a race that position is
    // just a tap on the throttle half. Races last 400 to 1700 frames.
    std::string script;
    for (long long f = 600; f < 12000; f += 90) script += tap(f, kPlayButton);
    RaceRun r = race(kBase, {}, 12000, {}, script);
    std::vector<long long> overs = r.gameOvers();
    ASSERT_GE(overs.size(), 6u);
    std::vector<long long> expected;
    for (size_t i = 2; i < overs.size(); i += 3) expected.push_back(overs[i]);
    EXPECT_EQ(r.services("showCBInterstitial"), expected);
    EXPECT_EQ(r.when("log", "line", "yaar2.5"), expected);
    // Each race ends once and starts again with the play button.
    EXPECT_EQ(r.effects("res/accident.wav").size(), 2 * overs.size());
    EXPECT_GE(r.when("scene_replaced", "scene", "Level1").size(), overs.size() - 1);
}

TEST(Crash, PausingDuringTheShakeHoldsIt) {
    struct Case {
        const char* what;
        std::string resume;  // how the pause ends, 100 frames after it began
        long long delay;     // frames the game over comes later
        int backLines;
        json panelAfter;
    };
    Ending end = endingOf({});
    ASSERT_GT(end.crash, 0);
    const long long pauseAt = end.crash + 10, resumeAt = pauseAt + 100;
    const Case cases[] = {
        {"Back again", line(resumeAt, "key back"), 100, 2, json::parse("[3000, 10000, 0]")},
        // The button acts when the finger lifts, a frame after it went down.
        {"the resume button", tap(resumeAt, kResumeButton), 101, 1, json::parse("[5000, 5000, 0]")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        RaceRun r = race(kBase, {}, end.over + 200, {pauseAt - 1, pauseAt, pauseAt + 50, resumeAt + 5, end.over + row.delay},
                         line(pauseAt, "key back") + row.resume);
        EXPECT_EQ(r.when("pause"), std::vector<long long>{pauseAt});
        EXPECT_EQ(r.when("log", "line", "yoooooooooooooo").size(), size_t(row.backLines));
        EXPECT_EQ(r.layer(pauseAt + 50)["runState"], 1);
        EXPECT_EQ(nodePosition(r, pauseAt + 50, "pauseLayer"), json::parse("[0, 10, 0]"));
        EXPECT_EQ(nodePosition(r, pauseAt + 50, "camera"), nodePosition(r, pauseAt, "camera"));
        EXPECT_EQ(r.layer(resumeAt + 5)["runState"], 0);
        EXPECT_EQ(nodePosition(r, resumeAt + 5, "pauseLayer"), row.panelAfter);
        EXPECT_EQ(r.gameOvers(), std::vector<long long>{end.over + row.delay});
        EXPECT_EQ(nodePosition(r, end.over + row.delay, "resultLayer"), json::parse("[-130, 10, 0]"));
        // A press on a panel button is the button's alone, not the throttle's.
        EXPECT_TRUE(r.effects("res/accSoundNew.mp3").empty());
    }
}


TEST(Crash, ResultPanelButtonsAndBack) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> responses;
    };
    Ending end = endingOf({});
    ASSERT_GT(end.crash, 0);
    const long long at = end.over + 10;
    const Case cases[] = {
        {"play", tap(at, kPlayButton), {"effect:res/little.wav", "scene:Level1"}},
        {"leaderboard", tap(at, kLeaderButton), {"effect:res/little.wav", "service:showLeaderboards"}},
        {"share", tap(at, kShareButton), {"effect:res/little.wav"}},
        {"rate", tap(at, kRateButton), {"effect:res/little.wav", "service:rateNow"}},
        {"home", tap(at, kHomeButton), {"effect:res/little.wav", "scene:CarMenu"}},
        // Back on the result panel leaves for the garage without the click.
        {"Back", line(at, "key back"), {"log:yoooooooooooooo", "scene:CarMenu"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        RaceRun r = race(kBase, {}, at + 5, {}, row.script);
        EXPECT_EQ(responses(r, end.over + 1, at + 5), row.responses);
    }
}

TEST(Crash, PausePanelHomeResumesBeforeLeaving) {
    RaceRun r = race(kBase, {}, 80, {79}, line(20, "key back") + tap(40, kPauseHomeButton));
    EXPECT_EQ(responses(r, 20, 79), (std::vector<std::string>{"log:yoooooooooooooo", "pause", "resume",
                                                              "effect:res/little.wav", "scene:CarMenu"}));
    // The garage runs: the platform is not left paused.
    EXPECT_EQ(r.at(79)["paused"], false);
    EXPECT_EQ(r.at(79)["screen"], "CarMenu");
}

TEST(Crash, TheNextRaceStartsWhereTheCarsStoodWithItsOwnState) {
    struct Case {
        const char* what;
        std::string held;  // a finger kept down through the crash
        const char* flag;
    };
    const Case cases[] = {
        {"throttle held", line(100, "down " + kRight + " 1"), "fast"},
        {"brake held", line(100, "down " + kLeft + " 1"), "slow"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Ending end = endingOf({}, row.held);
        ASSERT_GT(end.over, 0);
        const long long press = end.over + 10, again = press + 1;
        RaceRun r = race(kBase, {}, again + 2, {press, again}, row.held + tap(press, kPlayButton));
        ASSERT_EQ(r.when("scene_replaced", "scene", "Level1"), std::vector<long long>{again});
        const json& before = r.globals(press);
        const json& after = r.globals(again);
        EXPECT_EQ(before[row.flag], 1);
        EXPECT_GE(before["score"], 1);
        EXPECT_EQ(before["var1"], 1);
        // One frame of the new race on from the angles of the crash.
        EXPECT_NEAR(after["a"].get<float>(), before["a"].get<float>() + 1.32f, 1e-3);
        EXPECT_NEAR(after["b"].get<float>(), before["b"].get<float>() + 1.2f, 1e-3);
        EXPECT_NEAR(after["c"].get<float>(), before["c"].get<float>() + 0.7f, 1e-3);
        EXPECT_NEAR(after["d"].get<float>(), before["d"].get<float>() + 1.0f, 1e-3);
        EXPECT_NEAR(after["e"].get<float>(), before["e"].get<float>() + 1.3f, 1e-3);
        for (const char* zero : {"score", "slow", "fast", "var1", "var2", "var3", "var4"})
            EXPECT_EQ(after[zero], 0) << zero;
        EXPECT_EQ(after["gameOverValue"], false);
        EXPECT_EQ(after["totalRounds"], 1);
        EXPECT_EQ(after["total"], before["total"]);
        EXPECT_EQ(r.layer(again)["runState"], 0);
        EXPECT_EQ(r.layer(again)["lapCounter"], "00");
        // The opponents wait out of sight again until the next lap.
        EXPECT_EQ(nodePosition(r, again, "opponent1"), json::parse("[-700, -8778, 0]"));
    }
}

// --- in the test process: contacts of chosen bodies ---

class RaceContacts : public RaceInProcess {
protected:
    void SetUp() override {
        RaceInProcess::SetUp();
        countContacts();
    }
    // Every contact that begins, whatever the race makes of it.
    void countContacts() {
        contacts = 0;
        race->physicsWorld->addContactListener([this](eng::PhysicsContact&) {
            ++contacts;
            return true;
        });
    }
    // Puts opponent k's body carrier (1 to 4) onto the player's.
    void carrierOntoPlayer(int k) { race->carriers[k]->setPosition3D(race->carriers[0]->position3D()); }
    int crashSounds() const { return played("res/accident.wav"); }
    int services(const std::string& name) const {
        int n = 0;
        std::ifstream in(traceFile());
        for (std::string l; std::getline(in, l);) {
            json ev = json::parse(l);
            n += ev["event"] == "service" && ev["name"] == name;
        }
        return n;
    }
    int contacts = 0;
};

TEST_F(RaceContacts, OnlyAnActiveOpponentTouchingThePlayerEndsTheRace) {
    struct Case {
        const char* what;
        int flags[4];
        std::vector<int> ontoPlayer;  // opponents driven onto the player's car
        std::vector<int> together;    // opponents driven onto one another, away from it
        bool crash;
    };
    const Case cases[] = {
        {"parked opponent 2 onto the player", {0, 0, 0, 0}, {2}, {}, false},
        {"active opponent 2 onto the player", {0, 1, 0, 0}, {2}, {}, true},
        {"parked opponent 4 onto the player", {1, 1, 1, 0}, {4}, {}, false},
        {"active opponent 4 onto the player", {0, 0, 0, 1}, {4}, {}, true},
        {"two active opponents together", {1, 1, 0, 0}, {}, {1, 2}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        startRace();
        countContacts();
        step(3);
        int* flags[4] = {&var1, &var2, &var3, &var4};
        for (int k = 0; k < 4; ++k) *flags[k] = row.flags[k];
        // The next step copies each car onto its carrier before it moves the
        // cars, so the bodies meet where the cars are put now.
        for (int k : row.ontoPlayer) race->opponents[k - 1]->setPosition3D(race->playerCar->position3D());
        for (int k : row.together) race->opponents[k - 1]->setPosition3D({900, 100, 0});
        step(1);
        EXPECT_EQ(contacts, row.ontoPlayer.empty() ? 0 : 1);
        EXPECT_EQ(crashSounds(), row.crash ? 2 : 0);
        float angle = a;
        step(10);
        EXPECT_EQ(a == angle, row.crash) << "only a crash stops the race";
        EXPECT_EQ(race->runState, 0);
    }
}

TEST_F(RaceContacts, OneCrashAndOneGameOverHoweverManyContactsFollow) {
    step(3);
    var1 = var2 = var3 = var4 = 1;
    // Two active opponents reach the player in the same step.
    race->opponents[0]->setPosition3D(race->playerCar->position3D());
    race->opponents[1]->setPosition3D(race->playerCar->position3D());
    step(1);
    EXPECT_EQ(contacts, 2);
    EXPECT_EQ(crashSounds(), 2);
    // A third during the shake: the step no longer copies the cars, so the
    // carrier itself is moved.
    step(10);
    carrierOntoPlayer(3);
    step(1);
    EXPECT_EQ(contacts, 3);
    EXPECT_EQ(crashSounds(), 2);
    step(60);
    ASSERT_EQ(race->runState, 2);
    // A fourth after the game over, when the camera is already gone.
    carrierOntoPlayer(4);
    step(5);
    EXPECT_EQ(contacts, 4);
    EXPECT_EQ(crashSounds(), 2);
    EXPECT_EQ(totalRounds, 1);
    EXPECT_EQ(services("submitScore"), 1);
    EXPECT_EQ(race->resultLayer->position(), eng::Vec2(-130, 10));
}

// On the water the crossing car that was hit halts where it is; the others
// shuttle on behind the result panel. The play button starts the next race
// at angle 0, wherever this one ended.
TEST(Crash, OnTheWaterOnlyTheCarHitStopsAndTheNextRaceStartsAtAngleZero) {
    Ending end = endingOf({}, "", 3000, kWater);
    ASSERT_GT(end.crash, 0);
    const long long press = end.over + 10;
    RaceRun r = race(kWater, {}, press + 3, {end.crash, end.crash + 30, press - 1, press + 1},
                     tap(press, resultButton(kWater, 400, 70)));
    auto at = [&](long long f, int k) { return nodePosition(r, f, ("opponent" + std::to_string(k)).c_str()); };
    auto car = nodePosition(r, end.crash, "playerCar");
    int hit = 0;
    for (int k = 1; k <= 4; ++k) {
        double dx = at(end.crash, k)[0].get<double>() - car[0].get<double>();
        double dy = at(end.crash, k)[1].get<double>() - car[1].get<double>();
        if (std::hypot(dx, dy) < 50 && r.globals(end.crash)["var" + std::to_string(k)] == 1) hit = k;
    }
    ASSERT_GT(hit, 0);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("opponent " + std::to_string(k));
        EXPECT_EQ(at(end.crash, k) == at(end.crash + 30, k), k == hit);
        EXPECT_EQ(at(end.crash + 30, k) == at(press - 1, k), k == hit);
    }
    EXPECT_GT(r.angle(kWater, press - 1), 10);
    ASSERT_EQ(r.when("scene_replaced", "scene", "Level3"), std::vector<long long>{press + 1});
    EXPECT_FLOAT_EQ(r.angle(kWater, press + 1), r.layer(press + 1)["speed"].get<float>());
}

// --- in the test process: two crossing cars in reach in one step ---

class WaterCrash : public RaceInProcess {
protected:
    const Track& track() const override { return kWater; }
};

TEST_F(WaterCrash, TwoCarsInReachInOneStepMakeOneCrashAndOneGameOver) {
    step(5);
    var1 = var2 = 1;
    // Both halted on the player's next place on the ring.
    eng::Vec2 next = circuitOf(3).player.ring.at(static_cast<Level3*>(race)->angle + race->speed);
    for (int k : {0, 1}) {
        race->opponents[k]->stopAllActions();
        race->opponents[k]->setPosition(next);
    }
    race->opponents[1]->setPositionX(next.x + 20);
    step(1);
    EXPECT_EQ(played("res/accident.wav"), 2);
    ASSERT_NE(race->crashEmitters[1], nullptr);
    EXPECT_EQ(race->crashEmitters[1]->position(), race->opponents[0]->position()) << "the first car is the one hit";
    step(70);
    EXPECT_EQ(race->runState, 2);
    EXPECT_EQ(played("res/accident.wav"), 2);
    EXPECT_EQ(totalRounds, 1);
    EXPECT_EQ(race->resultLayer->position(), eng::Vec2(50, 0));
}
