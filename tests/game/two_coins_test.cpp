// The circuits with a second coin half a lap from the first (desert and
// green): what each pass over it scores, how a race starts, the desert's own
// race state and the green circuit's missing trails and smoke.
#include "race_runs.h"

#include "tracks/TwoCoinRace.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace race_runs;

namespace {

// A circuit with the half-lap coin, in the tests' own numbers.
struct TwoCoins {
    const char* name;
    Track track;
    Point ring;     // the player's ring
    double radius;
    Point coinTwo;  // where the second coin lies
    // Left alone from angle 0: the frames that score, at the second coin and
    // at the lap (the laps come when the base circuit's do: the same 1.31
    // degrees a frame on average).
    std::vector<long long> scoring;
};
const TwoCoins kCircuits[] = {
    {"desert", kDesert, {450, 320}, 240, {418, 100}, {136, 276, 411, 551}},
    {"green", kGreen, {530, 320}, 225, {528, 100}, {130, 276, 405, 551}},
};

Point carAt(const RaceRun& r, long long f) {
    const json& p = r.layer(f)["nodes"]["playerCar"]["position"];
    return {p[0].get<float>(), p[1].get<float>()};
}

double distance(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

// Left alone, each lap scores twice: once in the frame after the car first
// comes within 50 of the second coin (the step tests where the car stood at
// the end of the frame before), once when the angle reaches 360. Score and
// bank grow together, the lap counter shows the score.
TEST(HalfLapCoin, EveryLapScoresTwiceOnceAtTheSecondCoinAndOnceAtTheLap) {
    for (const TwoCoins& circuit : kCircuits) {
        SCOPED_TRACE(circuit.name);
        RaceRun r = race(circuit.track, opponentsStandStill(), 600, frames(1, 600));
        int lastScore = 0, lastTotal = 0;
        std::vector<int> scores;
        std::vector<long long> scoring;
        for (long long f = 2; f <= 600; ++f) {
            const json& g = r.globals(f);
            int s = g["score"], t = g["total"];
            EXPECT_EQ(t - lastTotal, s - lastScore) << "frame " << f;
            if (s == lastScore) continue;
            ASSERT_EQ(s, lastScore + 1) << "frame " << f;
            scores.push_back(s);
            scoring.push_back(f);
            char shown[8];
            std::snprintf(shown, sizeof shown, "%02d", s);
            EXPECT_EQ(r.layer(f)["lapCounter"], shown);
            if (s % 2 == 1) {
                // The second coin: the car had just reached it, half a lap round.
                EXPECT_LT(distance(carAt(r, f - 1), circuit.coinTwo), 50) << "frame " << f;
                EXPECT_GE(distance(carAt(r, f - 2), circuit.coinTwo), 50) << "frame " << f;
                float angle = r.angle(circuit.track, f);
                EXPECT_TRUE(angle > 160 && angle < 180) << angle;
                EXPECT_EQ(r.globals(f)["coinSound2"], 1);
            } else {
                // The lap: back to the top, both coins armed again (the first
                // chimes again as soon as the car is near it).
                EXPECT_LT(r.angle(circuit.track, f), 1.5f);
                EXPECT_EQ(r.globals(f)["coinSound2"], 0);
            }
            lastScore = s;
            lastTotal = t;
        }
        EXPECT_EQ(scores, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(scoring, circuit.scoring);
        EXPECT_EQ(r.effects("res/Collect.wav").size(), 5u) << "three laps' first coins and two laps' second coins";
        EXPECT_TRUE(r.gameOvers().empty());
    }
}

// Braked to its slowest, the car stays near the second coin for many frames:
// the coin is kicked up in each of them, and scores in the first alone.
TEST(HalfLapCoin, StayingOnTheSecondCoinScoresOnce) {
    for (const TwoCoins& circuit : kCircuits) {
        SCOPED_TRACE(circuit.name);
        RaceRun r = race(circuit.track, opponentsStandStill(), 260, frames(90, 260), line(90, "down " + kLeft));
        int near = 0;
        for (long long f = 91; f <= 260; ++f) {
            if (distance(carAt(r, f - 1), circuit.coinTwo) >= 50) continue;
            ++near;
            EXPECT_FLOAT_EQ(r.layer(f)["coinTwoVelocity"].get<float>(), 3) << "frame " << f;
        }
        EXPECT_GE(near, 25);
        EXPECT_EQ(r.globals(260)["score"], 1);
        EXPECT_EQ(r.globals(260)["total"], 1);
        EXPECT_EQ(r.effects("res/Collect.wav").size(), 2u) << "the first coin at the start, the second once";
        // Up in the air and spinning faster while it is kicked.
        EXPECT_GT(r.layer(200)["nodes"]["coinTwo"]["position"][2].get<float>(), 31);
    }
}

// A crash between the second coin and the lap's end leaves coinSound2 at 1
// for the next race, whose first pass over the coin must still score.
TEST(HalfLapCoin, ARaceStartsWithItsSecondCoinNotYetTaken) {
    for (const TwoCoins& circuit : kCircuits) {
        SCOPED_TRACE(circuit.name);
        RaceRun r = race(circuit.track, {"--set", "coinSound2=1"}, 200, {1, 199});
        EXPECT_EQ(r.globals(1)["coinSound2"], 0);
        EXPECT_EQ(r.globals(199)["score"], 1);
        EXPECT_EQ(r.globals(199)["coinSound2"], 1);
    }
}

// The desert's own player and opponent 1 angles start at 0 in every race, so
// the car starts next to the first coin and chimes at once, while the shared
// angles of opponents 2-4 go on from where the previous race left them and the
// shared a and b are left alone. The same again in the race after a crash.
TEST(Desert, EveryRaceStartsAtAngleZeroWhileOpponentsTwoToFourKeepTheSharedAngles) {
    const std::vector<std::string> args = {"--set", "a=200", "--set", "b=50", "--set", "c=70", "--set", "d=80",
                                           "--set", "e=90"};
    RaceRun probe = race(kDesert, args, 3000, {});
    ASSERT_EQ(probe.gameOvers().size(), 1u);
    const long long press = probe.gameOvers().front() + 10, again = press + 1;
    const Point play = resultButton(kDesert, 400, 70);
    RaceRun r = race(kDesert, args, again + 3, {1, 2, press, again, again + 1}, tap(press, play));
    ASSERT_EQ(r.when("scene_replaced", "scene", "Level4"), std::vector<long long>{again});

    const json& first = r.at(1);
    EXPECT_LT(first["layer"]["angle"].get<float>(), 1.5f);
    EXPECT_FLOAT_EQ(first["layer"]["opponentAngle"].get<float>(), 1);
    EXPECT_FLOAT_EQ(first["globals"]["a"].get<float>(), 200);
    EXPECT_FLOAT_EQ(first["globals"]["b"].get<float>(), 50);
    EXPECT_FLOAT_EQ(first["globals"]["c"].get<float>(), 71.2f);
    EXPECT_FLOAT_EQ(first["globals"]["d"].get<float>(), 80.7f);
    EXPECT_FLOAT_EQ(first["globals"]["e"].get<float>(), 91.3f);
    Point car = carAt(r, 1);
    EXPECT_NEAR(car.x, 450 + 240 * std::sin(first["layer"]["angle"].get<float>() * M_PI / 180), 0.01);

    const json& before = r.at(press);
    const json& after = r.at(again);
    EXPECT_GT(before["layer"]["angle"].get<float>(), 2);
    EXPECT_LT(after["layer"]["angle"].get<float>(), 1.5f);
    EXPECT_FLOAT_EQ(after["layer"]["opponentAngle"].get<float>(), 1);
    EXPECT_EQ(after["layer"]["brakeFlag"], 0);
    EXPECT_EQ(after["layer"]["throttleFlag"], 0);
    EXPECT_NEAR(after["globals"]["c"].get<float>(), before["globals"]["c"].get<float>() + 1.2f, 1e-3);
    EXPECT_NEAR(after["globals"]["d"].get<float>(), before["globals"]["d"].get<float>() + 0.7f, 1e-3);
    EXPECT_NEAR(after["globals"]["e"].get<float>(), before["globals"]["e"].get<float>() + 1.3f, 1e-3);
    EXPECT_FLOAT_EQ(after["globals"]["a"].get<float>(), 200);
    EXPECT_FLOAT_EQ(after["globals"]["b"].get<float>(), 50);
    // Each race's second step finds the car at the first coin and kicks it
    // up. The first race chimes at once; the crash came after the last lap's
    // chime, and as on every circuit the first coin's sound is armed again
    // only by a lap.
    EXPECT_FLOAT_EQ(r.layer(2)["coinVelocity"].get<float>(), 3);
    EXPECT_FLOAT_EQ(r.layer(again + 1)["coinVelocity"].get<float>(), 3);
    EXPECT_EQ(r.effects("res/Collect.wav").front(), 2);
    EXPECT_EQ(before["globals"]["coinSound"], 1);
    EXPECT_LT(r.effects("res/Collect.wav").back(), again);
}

// --- in the test process: the green circuit has no trail or smoke nodes ---

class GreenPedals : public RaceInProcess {
protected:
    const Track& track() const override { return kGreen; }
};

TEST_F(GreenPedals, NoTrailOrSmokeEverYetTheBrakeStillSounds) {
    EXPECT_EQ(race->smoke, nullptr);
    step(2);
    const size_t children = childCount();
    const Point left{284, 320}, right{852, 320};
    for (int round = 0; round < 3; ++round) {
        race->onTouchesBegan(touches({left}));
        EXPECT_EQ(slow, 1);
        EXPECT_EQ(fast, 0);
        step(40);
        race->onTouchesEnded(touches({left}));
        EXPECT_EQ(slow, 0);
        race->onTouchesBegan(touches({right}));
        EXPECT_EQ(fast, 1);
        EXPECT_EQ(slow, 0);
        step(40);
        race->onTouchesEnded(touches({right}));
        EXPECT_EQ(fast, 0);
        step(5);
    }
    EXPECT_EQ(childCount(), children) << "a touch made a node";
    EXPECT_TRUE(race->brakeStreaks.empty());
    EXPECT_TRUE(race->accStreaks.empty());
    EXPECT_EQ(race->smoke, nullptr);
    EXPECT_EQ(played("res/brakesShort.mp3"), 3);
    EXPECT_EQ(played("res/accSoundNew.mp3"), 0);
}
