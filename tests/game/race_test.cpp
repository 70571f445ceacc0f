// The base race in motion: laps, the coin, opponents joining, the pedals and
// their trails, through scripted runs of the game and, where only the layer's
// members show it, a race stepped inside the test process.
#include "race_runs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace race_runs;

namespace {

const Point kPlayerRing{310, 320};
const Point kOpponentRing{560, 310};

// The frames at which `score` grew, from dumps at every frame of the run.
std::vector<long long> lapFrames(const RaceRun& r) {
    std::vector<long long> out;
    int last = 0;
    for (auto& [f, s] : r.states) {
        int score = s["globals"]["score"];
        if (score != last) out.push_back(f);
        last = score;
    }
    return out;
}

float speedAt(const RaceRun& r, long long f) { return r.layer(f)["speed"].get<float>(); }
float angleAt(const RaceRun& r, long long f) { return r.globals(f)["a"].get<float>(); }

}  // namespace

TEST(Laps, CountWhenTheAngleReaches360AndDropTheOvershoot) {
    struct Case {
        const char* what;
        const Track& track;
        std::vector<std::string> args;
        std::string script;
        long long length;
        std::vector<long long> laps;
    };
    auto still = opponentsStandStill();
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), still.begin(), still.end());
        return extra;
    };
    const Case cases[] = {
        // Left alone the speed cycles 1.32, 1.31, 1.30 (the comparisons
        // against 1.3 are in double precision), so a lap is 360 / 1.31: the
        // angle passes 360 in the 275th frame, and the next frame counts.
        // The round 277 frames would need the speed to settle on 1.3.
        {"car 0 left alone", kBase, {}, "", 560, {276, 551}},
        // Held at car 4's top speed of 4: a lap in exactly 90 frames.
        {"car 4 at top speed", kBase, with({"--set", "carSelected=4"}), line(1, "down " + kRight), 400,
         {101, 191, 281, 371}},
        // An angle left over from the previous race: the first lap comes early.
        {"a left at 200", kBase, {"--set", "a=200"}, "", 400, {124, 399}},
        {"a left at 359.5", kBase, {"--set", "a=359.5"}, "", 10, {2}},
        {"a left past a lap", kBase, {"--set", "a=725"}, "", 10, {1}},
        // The variants coast back by a whole brakeFactor: 1.30, 1.32 and so
        // on, the same 1.31 a frame on average.
        {"snow, car 0 left alone", kSnow, still, "", 560, {276, 551}},
        {"snow, car 4 at top speed", kSnow, with({"--set", "carSelected=4"}), line(1, "down " + kRight), 400,
         {101, 191, 281, 371}},
        {"snow, a left at 200", kSnow, with({"--set", "a=200"}), "", 400, {124, 399}},
        // The water circuit's angle is its own: every race starts at 0.
        {"water, car 0 left alone", kWater, {"--set", "a=200"}, "", 560, {276, 551}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        RaceRun r = race(row.track, row.args, row.length, frames(1, row.length), row.script);
        EXPECT_EQ(lapFrames(r), row.laps);
        EXPECT_TRUE(r.gameOvers().empty());
        for (long long lap : lapFrames(r)) {
            // The lap sets the angle to 0, not to the overshoot, then the car moves on.
            if (lap > 1) {
                EXPECT_GE(r.angle(row.track, lap - 1), 360);
            }
            EXPECT_FLOAT_EQ(r.angle(row.track, lap), speedAt(r, lap));
            EXPECT_EQ(r.globals(lap)["coinSound"], 0);
        }
    }
}

TEST(Laps, OvershootOf359Point5IsDropped) {
    // 359.5 + 1.32 leaves 360.82; the next frame counts the lap and carries
    // the car on from 0 by that frame's speed alone.
    RaceRun r = race(kBase, {"--set", "a=359.5"}, 3, {1, 2});
    EXPECT_FLOAT_EQ(angleAt(r, 1), 359.5f + 1.32f);
    EXPECT_EQ(r.globals(1)["score"], 0);
    EXPECT_EQ(r.globals(2)["score"], 1);
    EXPECT_FLOAT_EQ(angleAt(r, 2), 1.31f);
}

TEST(Laps, FirstLapShowsOnTheHudAndBringsOpponentOneOntoItsRing) {
    // A bank of 2 coins from an earlier race, so the coin label is total + 1,
    // not the lap count.
    std::string dir = testing_game::freshDir("first-lap");
    RaceRun earlier = race(kBase, {}, 700, {}, "", dir);
    ASSERT_EQ(earlier.gameOvers().size(), 1u);
    RaceRun r = race(kBase, {}, 280, {275, 276}, "", dir);
    EXPECT_EQ(r.layer(275)["lapCounter"], "00");
    EXPECT_EQ(r.layer(276)["lapCounter"], "01");
    EXPECT_EQ(r.layer(275)["coinCount"], "2");
    EXPECT_EQ(r.layer(276)["coinCount"], "3");
    EXPECT_EQ(r.globals(276)["total"], 3);
    EXPECT_EQ(r.globals(276)["ch"], "01");
    EXPECT_EQ(r.globals(276)["ca"], "3");

    auto opponent = [&](long long f) { return r.layer(f)["nodes"]["opponent1"]["position"]; };
    EXPECT_EQ(opponent(275)[0], -700);
    EXPECT_EQ(opponent(275)[1], -8778);
    float opponentAngle = r.globals(276)["b"];
    Point at = onRing(opponentAngle, kOpponentRing, 190);
    EXPECT_NEAR(opponent(276)[0].get<float>(), at.x, 1e-3);
    EXPECT_NEAR(opponent(276)[1].get<float>(), at.y, 1e-3);
    EXPECT_NEAR(r.layer(276)["nodes"]["opponent1"]["rotation"][2].get<float>(), opponentAngle - 90, 1e-3);
}

TEST(Laps, CarStandsOnItsRingFacingAlongIt) {
    RaceRun r = race(kBase, {}, 200, {1, 57, 133, 199});
    for (long long f : {1, 57, 133, 199}) {
        SCOPED_TRACE(f);
        float angle = angleAt(r, f);
        auto car = r.layer(f)["nodes"]["playerCar"];
        Point at = onRing(angle, kPlayerRing, 190);
        EXPECT_NEAR(car["position"][0].get<float>(), at.x, 1e-3);
        EXPECT_NEAR(car["position"][1].get<float>(), at.y, 1e-3);
        EXPECT_EQ(car["position"][2], 30);
        EXPECT_NEAR(car["rotation"][2].get<float>(), angle - 90, 1e-3);
    }
}

TEST(Coin, ChimesOncePerLapHoweverLongTheCarStaysNearIt) {
    struct Case {
        const char* what;
        std::string script;
        int minFramesKicked;  // frames of the first lap with the coin kicked up
    };
    const Case cases[] = {
        {"cruising past", "", 10},
        // Braked to 0.8 through the coin's radius the car stays near it far longer.
        {"braking past", line(200, "down " + kLeft) + line(360, "up " + kLeft), 25},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        RaceRun r = race(kBase, opponentsStandStill(), 860, frames(1, 860), row.script);
        std::vector<long long> laps = lapFrames(r);
        ASSERT_GE(laps.size(), 2u);
        std::vector<long long> chimes = r.effects("res/Collect.wav");
        // One chime before each lap, none between a lap and the next approach.
        long long from = 0;
        for (long long lap : laps) {
            int inLap = 0, kicked = 0;
            for (long long f : chimes) inLap += f > from && f < lap;
            for (long long f = from + 1; f < lap; ++f) kicked += r.layer(f)["coinVelocity"] == 3;
            EXPECT_EQ(inLap, 1) << "lap ending at " << lap;
            EXPECT_GE(kicked, lap == laps[0] ? row.minFramesKicked : 10) << "lap ending at " << lap;
            from = lap;
        }
        // The kick lifts the coin; once the car has gone it falls back to 30.
        float highest = 0;
        for (long long f = laps[0] - 40; f < laps[0]; ++f)
            highest = std::max(highest, r.layer(f)["nodes"]["coin"]["position"][2].get<float>());
        EXPECT_GT(highest, 60);
        EXPECT_EQ(r.layer(laps[1] - 40)["nodes"]["coin"]["position"][2], 30);
    }
}

TEST(Coin, SpinsSixDegreesAFrameAtRestAndEighteenInTheAir) {
    RaceRun r = race(kBase, {}, 270, {100, 101, 260, 261});
    auto spin = [&](long long f) { return r.layer(f)["nodes"]["coin"]["rotation"][0].get<float>(); };
    EXPECT_EQ(r.layer(100)["nodes"]["coin"]["position"][2], 30);
    EXPECT_NEAR(std::fmod(spin(101) - spin(100) + 360, 360.0f), 6, 1e-3);
    EXPECT_GT(r.layer(260)["nodes"]["coin"]["position"][2].get<float>(), 31);
    EXPECT_NEAR(std::fmod(spin(261) - spin(260) + 360, 360.0f), 18, 1e-3);
}

TEST(Opponents, JoinAtScores1_6_11_23AndStay) {
    // Car 4 held at top speed laps every 90 frames; the opponents whose
    // angles are shared stand still off the player's ring (the desert's
    // opponent 1 runs, on an angle of its own, and misses the car in these
    // runs), so nothing ends the race. The circuits with a half-lap coin score
    // twice a lap.
    struct OnRing {
        Point centre;
        double rx, ry;
    };
    struct Case {
        const char* circuit;
        Track track;
        OnRing rings[4];
        Point parking[4];
        long long length;
    };
    const OnRing base{{560, 310}, 190, 190}, snow{{760, 330}, 190, 190}, oval{{690, 315}, 140, 150};
    const OnRing right{{765, 315}, 160, 160}, left{{290, 323}, 160, 160};
    const Case cases[] = {
        {"base", kBase, {base, base, base, base}, {{-700, -8778}, {-20020, -921}, {-20020, -9210}, {-20020, -9210}},
         2200},
        {"desert", kDesert, {oval, oval, oval, oval}, {{-100, -320}, {-468, -320}, {-368, -320}, {-268, -320}}, 1200},
        {"snow", kSnow, {snow, snow, snow, snow}, {{-700, -800}, {-200, -92}, {-200, -92}, {-200, -92}}, 2200},
        {"green", kGreen, {right, left, right, left}, {{-700, -800}, {-200, -921}, {-200, -921}, {-200, -921}}, 1200},
    };
    const int joins[4] = {1, 6, 11, 23};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.circuit);
        std::vector<std::string> args = opponentsStandStill();
        args.insert(args.end(), {"--set", "carSelected=4"});
        RaceRun r = race(row.track, args, row.length, frames(5, row.length, 5), line(1, "down " + kRight));
        int topScore = 0;
        for (auto& [f, s] : r.states) {
            int laps = s["globals"]["score"];
            topScore = std::max(topScore, laps);
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE("frame " + std::to_string(f) + " opponent " + std::to_string(k + 1));
                bool on = laps >= joins[k];
                EXPECT_EQ(s["globals"]["var" + std::to_string(k + 1)], on ? 1 : 0);
                auto p = s["layer"]["nodes"]["opponent" + std::to_string(k + 1)]["position"];
                if (on) {
                    const OnRing& ring = row.rings[k];
                    double dx = (p[0].get<double>() - ring.centre.x) / ring.rx;
                    double dy = (p[1].get<double>() - ring.centre.y) / ring.ry;
                    EXPECT_NEAR(std::hypot(dx, dy), 1, 1e-4);
                } else {
                    EXPECT_EQ(p[0].get<float>(), row.parking[k].x);
                    EXPECT_EQ(p[1].get<float>(), row.parking[k].y);
                }
            }
        }
        EXPECT_GE(topScore, 24);
        EXPECT_TRUE(r.gameOvers().empty());
    }
}

// The water circuit's crossing cars join by the same rule and show from the
// step that switches them on; a score that is no multiple leaves them on.
TEST(Opponents, OnTheWaterJoinAtScores1_6_11_23AndStayInSight) {
    struct Step {
        int score;
        int visible;  // how many of the four are in sight
    };
    const Step steps[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {7, 2}, {10, 2}, {11, 3}, {12, 3}, {22, 3}, {23, 4}, {24, 4}};
    std::string script;
    std::vector<long long> at;
    for (size_t i = 0; i < std::size(steps); ++i) {
        long long f = 2 + 2 * long(i);
        script += line(f, "set score=" + std::to_string(steps[i].score));
        at.push_back(f);
    }
    RaceRun r = race(kWater, {}, at.back() + 1, at, script);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("score " + std::to_string(steps[i].score));
        for (int k = 1; k <= 4; ++k) {
            bool on = k <= steps[i].visible;
            EXPECT_EQ(r.globals(at[i])["var" + std::to_string(k)], on ? 1 : 0) << "opponent " << k;
            EXPECT_EQ(r.layer(at[i])["nodes"]["opponent" + std::to_string(k)]["visible"], on) << "opponent " << k;
        }
    }
    EXPECT_TRUE(r.gameOvers().empty());
}

TEST(Pedals, ThrottleAndBrakeRampToTheCarsLimitsAndDriftBack) {
    struct Case {
        const char* what;
        const Track& track;
        int car;
        std::string half;
        float step;        // per frame while held
        float limit;       // top speed, or the braking limit
        float drift;       // per frame back towards 1.3 once released
    };
    const Case cases[] = {
        {"car 0 throttle", kBase, 0, kRight, 0.04f, 2.0f, -0.01f},
        {"car 1 throttle", kBase, 1, kRight, 0.05f, 2.2f, -0.0175f},
        {"car 4 throttle", kBase, 4, kRight, 0.09f, 4.0f, -0.045f},
        {"car 0 brake", kBase, 0, kLeft, -0.02f, 0.8f, 0.02f},
        {"car 3 brake", kBase, 3, kLeft, -0.07f, 0.5f, 0.07f},
        // The variants rise by the car's brakeFactor, not its speedFactor
        // (0.05 for the pink car), and coast back by all of it.
        {"snow, car 1 throttle", kSnow, 1, kRight, 0.035f, 2.2f, -0.035f},
        {"snow, car 3 brake", kSnow, 3, kLeft, -0.07f, 0.5f, 0.07f},
        {"water, car 1 throttle", kWater, 1, kRight, 0.035f, 2.2f, -0.035f},
        {"water, car 0 brake", kWater, 0, kLeft, -0.02f, 0.8f, 0.02f},
        {"desert, car 1 throttle", kDesert, 1, kRight, 0.035f, 2.2f, -0.035f},
        {"desert, car 3 brake", kDesert, 3, kLeft, -0.07f, 0.5f, 0.07f},
        {"green, car 1 throttle", kGreen, 1, kRight, 0.035f, 2.2f, -0.035f},
        {"green, car 4 throttle", kGreen, 4, kRight, 0.09f, 4.0f, -0.09f},
    };
    const long long release = 60, end = 160;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = opponentsStandStill();
        args.insert(args.end(), {"--set", "carSelected=" + std::to_string(row.car)});
        RaceRun r = race(row.track, args, end, frames(1, end), line(1, "down " + row.half) + line(release, "up " + row.half));
        float prev = 1.3f;
        bool atLimit = false;
        for (long long f = 1; f < release; ++f) {
            float s = speedAt(r, f);
            bool before = row.step > 0 ? prev < row.limit : prev > row.limit;
            if (before) {
                EXPECT_NEAR(s, prev + row.step, 1e-5) << "frame " << f;
            } else {
                EXPECT_FLOAT_EQ(s, row.limit) << "frame " << f;
            }
            atLimit = s == row.limit;
            prev = s;
        }
        EXPECT_TRUE(atLimit);
        // Released: straight back at the car's drift rate until the cruising band.
        long long settled = 0;
        for (long long f = release; f <= end; ++f) {
            float s = speedAt(r, f);
            if (std::abs(prev - 1.3) > std::abs(row.drift)) {
                EXPECT_NEAR(s, prev + row.drift, 1e-5) << "frame " << f;
            } else if (!settled) {
                settled = f;
            }
            prev = s;
        }
        ASSERT_GT(settled, 0);
        for (long long f = settled; f <= end; ++f) EXPECT_NEAR(speedAt(r, f), 1.3, 0.1) << "frame " << f;
    }
}

TEST(Pedals, ScreenHalvesSetTheFlagsAndPlayTheirSounds) {
    struct Check {
        long long frame;
        int slow, fast;
    };
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::pair<long long, std::string>> sounds;
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"throttle held, then lifted",
         line(10, "down " + kRight) + line(30, "up " + kRight),
         {{10, "res/accSoundNew.mp3"}},
         {{10, 0, 1}, {29, 0, 1}, {30, 0, 0}}},
        // Lifted on the other half, the brake finger keeps braking until a
        // touch ends on the left.
        {"down on the left, up on the right",
         line(10, "down " + kLeft) + line(20, "up " + kRight) + tap(90, {284, 320}),
         {{10, "res/brakesShort.mp3"}, {90, "res/brakesShort.mp3"}},
         {{10, 1, 0}, {20, 1, 0}, {89, 1, 0}, {91, 0, 0}}},
        // Every tap on the left is a new mark and a new squeal, held or not.
        {"second finger on the brake",
         line(10, "down " + kLeft + " 1") + line(20, "down " + kLeft + " 2"),
         {{10, "res/brakesShort.mp3"}, {20, "res/brakesShort.mp3"}},
         {{20, 1, 0}}},
        // The throttle takes over from a held brake, and the other way round.
        {"brake then throttle",
         line(10, "down " + kLeft + " 1") + line(20, "down " + kRight + " 2") + line(30, "down " + kLeft + " 3"),
         {{10, "res/brakesShort.mp3"}, {20, "res/accSoundNew.mp3"}, {30, "res/brakesShort.mp3"}},
         {{10, 1, 0}, {20, 0, 1}, {30, 1, 0}}},
        {"the middle line is neither half", tap(10, {568, 320}), {}, {{10, 0, 0}, {11, 0, 0}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<long long> at;
        for (auto& check : row.checks) at.push_back(check.frame);
        RaceRun r = race(kBase, {}, 100, at, row.script);
        std::vector<std::pair<long long, std::string>> sounds;
        for (auto& event : r.events)
            if (event["event"] == "effect_played" && event["file"] != "res/Collect.wav")
                sounds.emplace_back(event["frame"].get<long long>(), event["file"].get<std::string>());
        EXPECT_EQ(sounds, row.sounds);
        for (auto& check : row.checks) {
            EXPECT_EQ(r.globals(check.frame)["slow"], check.slow) << "frame " << check.frame;
            EXPECT_EQ(r.globals(check.frame)["fast"], check.fast) << "frame " << check.frame;
        }
    }
    // The brake held past the lift on the right still brakes to the limit.
    RaceRun held = race(kBase, {}, 80, {79}, line(10, "down " + kLeft) + line(20, "up " + kRight));
    EXPECT_FLOAT_EQ(speedAt(held, 79), 0.8f);
}

TEST(Pedals, NothingReactsAfterTheGameOver) {
    RaceRun probe = race(kBase, {}, 800, {});
    ASSERT_EQ(probe.gameOvers().size(), 1u);
    long long crash = probe.effects("res/accident.wav").front(), over = probe.gameOvers().front();
    // A finger goes down on the brake during the shake (that still counts);
    // after the game over its lift and every other touch are ignored.
    std::string script = line(crash + 5, "down " + kLeft + " 1") + line(over + 5, "up " + kLeft + " 1") +
                         line(over + 10, "down " + kRight + " 2") + line(over + 20, "up " + kRight + " 2") +
                         tap(over + 30, {284, 320});
    RaceRun r = race(kBase, {}, over + 60, {crash + 6, over + 59}, script);
    EXPECT_EQ(r.effects("res/brakesShort.mp3"), std::vector<long long>{crash + 5});
    EXPECT_TRUE(r.effects("res/accSoundNew.mp3").empty());
    EXPECT_EQ(r.globals(crash + 6)["slow"], 1);
    EXPECT_EQ(r.globals(over + 59)["slow"], 1);
    EXPECT_EQ(r.globals(over + 59)["fast"], 0);
    EXPECT_EQ(r.globals(over + 59)["gameOverValue"], true);
}

TEST(Pedals, WhilePausedTouchesStillSetTheFlagsButTheRaceWaits) {
    std::string script = line(50, "key back") + line(60, "down " + kLeft) + line(70, "up " + kLeft) +
                         line(75, "down " + kRight) + line(100, "key back");
    RaceRun r = race(kBase, {}, 110, {55, 60, 70, 75, 99, 101}, script);
    EXPECT_EQ(r.at(60)["paused"], true);
    EXPECT_EQ(r.globals(60)["slow"], 1);
    EXPECT_EQ(r.globals(70)["slow"], 0);
    EXPECT_EQ(r.globals(75)["fast"], 1);
    EXPECT_EQ(r.effects("res/brakesShort.mp3"), std::vector<long long>{60});
    EXPECT_EQ(r.effects("res/accSoundNew.mp3"), std::vector<long long>{75});
    // Nothing moved while paused: not the car, not its speed, not the coin's spin.
    EXPECT_EQ(r.globals(99)["a"], r.globals(55)["a"]);
    EXPECT_EQ(r.layer(99)["speed"], r.layer(55)["speed"]);
    EXPECT_EQ(r.layer(99)["nodes"]["coin"]["rotation"], r.layer(55)["nodes"]["coin"]["rotation"]);
    // Resumed, the held throttle drives the car.
    EXPECT_EQ(r.at(101)["paused"], false);
    EXPECT_GT(speedAt(r, 101), speedAt(r, 99));
}

TEST(Pedals, BackgroundFreezesTheRaceAndForegroundResumesIt) {
    std::string script = line(50, "background") + line(100, "foreground");
    RaceRun r = race(kBase, {}, 110, {50, 51, 99, 100}, script);
    EXPECT_FALSE(r.when("animation_stopped").empty());
    EXPECT_FALSE(r.when("animation_started").empty());
    // The frame that goes to the background does not step.
    EXPECT_EQ(r.globals(99)["a"], r.globals(50)["a"]);
    EXPECT_EQ(r.globals(99)["b"], r.globals(50)["b"]);
    EXPECT_EQ(r.layer(99)["nodes"]["coin"]["rotation"], r.layer(50)["nodes"]["coin"]["rotation"]);
    EXPECT_GT(angleAt(r, 100), angleAt(r, 99));
    EXPECT_NEAR(r.globals(100)["b"].get<float>() - r.globals(99)["b"].get<float>(), 1.2, 1e-4);
}

// --- in the test process: the sets of touches and the trails ---

using RaceTrails = RaceInProcess;

TEST_F(RaceTrails, OnlyTheFirstTouchOfASetCounts) {
    eng::Director& director = eng::Director::get();
    director.touchesBegan(touches({{284, 320}, {852, 320}}));
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(fast, 0);
    EXPECT_EQ(race->brakeStreaks.size(), 1u);
    EXPECT_TRUE(race->accStreaks.empty());
    EXPECT_EQ(played("res/brakesShort.mp3"), 1);
    EXPECT_EQ(played("res/accSoundNew.mp3"), 0);
    // A set ending with the right half first ends the throttle, not the brake.
    director.touchesEnded(touches({{852, 320}, {284, 320}}));
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(race->brakeStreaks.size(), 1u);
    director.touchesBegan(touches({{852, 320}, {284, 320}}));
    EXPECT_EQ(fast, 1);
    EXPECT_EQ(slow, 0);
    EXPECT_EQ(race->accStreaks.size(), 1u);
    EXPECT_TRUE(race->smoke->isVisible());
    director.touchesEnded(touches({{284, 320}, {852, 320}}));
    EXPECT_EQ(fast, 1);
    EXPECT_TRUE(race->brakeStreaks.empty());
}

TEST_F(RaceTrails, BrakeMarkFollowsHalfASecondAccelerationTrailUntilTheLift) {
    size_t before = childCount();
    eng::Director::get().touchesBegan(touches({{284, 320}}));
    auto brake = race->brakeStreaks.front();
    ASSERT_TRUE(brake->following);
    step(29);
    EXPECT_TRUE(brake->following);
    step(1);
    EXPECT_FALSE(brake->following);  // 0.5 s, though the finger is still down
    eng::Vec2 stopped = brake->streak->position();
    step(10);
    EXPECT_EQ(brake->streak->position(), stopped);

    eng::Director::get().touchesBegan(touches({{852, 320}}));
    auto acc = race->accStreaks.front();
    step(100);
    EXPECT_TRUE(acc->following);
    // It runs 5 units behind the car, along the car's previous heading.
    eng::Vec2 gap = acc->streak->position() - race->playerCar->position();
    EXPECT_NEAR(std::hypot(gap.x, gap.y), 5, 0.01);
    eng::Director::get().touchesEnded(touches({{852, 320}}));
    EXPECT_FALSE(acc->following);
    EXPECT_TRUE(race->accStreaks.empty());
    EXPECT_FALSE(race->smoke->isVisible());
    // The trails stay on the layer as faded ribbons.
    EXPECT_EQ(childCount(), before + 2);
}

TEST_F(RaceTrails, WhilePausedABrakeMarksTimerWaits) {
    step(10);
    eng::Director::get().keyReleased(eng::Key::Back);
    ASSERT_TRUE(eng::Director::get().isPaused());
    float angle = a;
    eng::Director::get().touchesBegan(touches({{284, 320}}));
    EXPECT_EQ(slow, 1);
    auto brake = race->brakeStreaks.front();
    step(100);
    EXPECT_TRUE(brake->following);
    EXPECT_EQ(a, angle);
    eng::Director::get().keyReleased(eng::Key::Back);
    step(29);
    EXPECT_TRUE(brake->following);
    step(1);
    EXPECT_FALSE(brake->following);
}

TEST_F(RaceTrails, AfterTheGameOverTouchesMakeNoTrail) {
    step(5);
    gameOverValue = true;
    size_t before = childCount();
    eng::Director::get().touchesBegan(touches({{284, 320}}));
    eng::Director::get().touchesBegan(touches({{852, 320}}));
    EXPECT_EQ(childCount(), before);
    EXPECT_EQ(slow, 0);
    EXPECT_EQ(fast, 0);
    EXPECT_EQ(played("res/brakesShort.mp3") + played("res/accSoundNew.mp3"), 0);
}

// The snow and water circuits' halves: the middle line and, once the race is
// over, every touch is the throttle; the throttle is silent; a brake release
// hides the smoke on the snow only.
class VariantPedals : public RaceInProcess {
protected:
    const Track& track() const override { return *current; }
    // The brake and throttle flags where the circuit keeps them.
    std::pair<int, int> flags() const {
        if (auto* water = dynamic_cast<Level3*>(race)) return {water->brakeFlag, water->throttleFlag};
        return {slow, fast};
    }
    const Track* current = &kSnow;
};

TEST_F(VariantPedals, MiddleAndAfterTheGameOverAreThrottleAndOnlyTheSnowHidesSmokeOnABrakeRelease) {
    for (const Track* t : {&kSnow, &kWater}) {
        SCOPED_TRACE(t->raceClass);
        current = t;
        startRace();
        eng::Director& director = eng::Director::get();
        step(3);
        director.touchesBegan(touches({{568, 320}}));
        EXPECT_EQ(flags(), std::make_pair(0, 1));
        EXPECT_EQ(race->accStreaks.size(), 1u);
        EXPECT_TRUE(race->smoke->isVisible());
        director.touchesEnded(touches({{568, 320}}));
        EXPECT_EQ(flags(), std::make_pair(0, 0));
        EXPECT_FALSE(race->smoke->isVisible());

        director.touchesBegan(touches({{852, 320}}));
        director.touchesBegan(touches({{284, 320}}));
        EXPECT_EQ(flags(), std::make_pair(1, 0));
        director.touchesEnded(touches({{284, 320}}));
        EXPECT_EQ(flags(), std::make_pair(0, 0));
        EXPECT_EQ(race->smoke->isVisible(), t == &kWater);
        EXPECT_EQ(played("res/brakesShort.mp3"), 1);
        EXPECT_EQ(played("res/accSoundNew.mp3"), 0);

        // Over: the left half makes an acceleration trail at the stopped car.
        gameOverValue = true;
        size_t trails = race->accStreaks.size();
        director.touchesBegan(touches({{284, 320}}));
        EXPECT_EQ(flags(), std::make_pair(0, 1));
        EXPECT_EQ(race->accStreaks.size(), trails + 1);
        EXPECT_TRUE(race->smoke->isVisible());
        EXPECT_EQ(played("res/brakesShort.mp3"), 1);
    }
}

// The water circuit's crossing traffic shuttles from set-up on, hidden until
// it joins; a car that has turned at an end faces the other way for the
// whole way back.
TEST(Traffic, ShuttlesHiddenUntilItJoinsAndFacesTheWayItGoes) {
    RaceRun r = race(kWater, {}, 600, frames(1, 600));
    const long long firstLap = 276;
    ASSERT_EQ(r.globals(firstLap - 1)["score"], 0);
    ASSERT_EQ(r.globals(firstLap)["score"], 1);
    auto node = [&](long long f, int k) { return r.layer(f)["nodes"]["opponent" + std::to_string(k)]; };
    int turns[5] = {};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("opponent " + std::to_string(k));
        EXPECT_EQ(node(1, k)["position"][1], 320);
        for (long long f = 2; f <= 600; ++f) {
            bool visible = node(f, k)["visible"];
            // Shown by the step after the lap: it switches the cars on before it counts.
            EXPECT_EQ(visible, k == 1 && f > firstLap) << "frame " << f;
            float x = node(f, k)["position"][0], before = node(f - 1, k)["position"][0];
            float heading = node(f - 1, k)["rotation"][2];
            if (x > before) {
                EXPECT_TRUE(heading == -90 || heading == 270) << "frame " << f << " heading " << heading;
            } else if (x < before) {
                EXPECT_EQ(heading, 90) << "frame " << f;
            }
            turns[k] += heading != node(f, k)["rotation"][2].get<float>();
        }
    }
    // 3 s, 2 s, 4 s and 1.5 s a way: the turns in 600 frames.
    EXPECT_EQ(turns[1], 3);
    EXPECT_EQ(turns[2], 5);
    EXPECT_EQ(turns[3], 2);
    EXPECT_EQ(turns[4], 6);
}

// The variants' log lines: the chosen car at set-up, nothing on Back, and on
// the water the speed in every step, written before the step changes it.
TEST(LogLines, TheVariantsWriteTheCarAtSetUpAndTheWaterTheSpeedEveryStep) {
    for (const Track* t : {&kSnow, &kWater}) {
        SCOPED_TRACE(t->raceClass);
        RaceRun r = race(*t, {"--set", "carSelected=3"}, 40, frames(1, 40), line(10, "key back") + line(20, "key back"));
        std::vector<std::pair<long long, std::string>> logs;
        for (auto& event : r.events)
            if (event["event"] == "log") logs.emplace_back(event["frame"].get<long long>(), event["line"].get<std::string>());
        std::vector<std::pair<long long, std::string>> expected = {{0, "3"}};
        if (t == &kWater) {
            // Paused from frame 10 to 20: no step, no line.
            for (long long f = 1; f <= 40; ++f) {
                if (f >= 10 && f < 20) continue;
                char speed[32];
                std::snprintf(speed, sizeof speed, "%f", f == 1 ? 1.3f : r.layer(f == 20 ? 9 : f - 1)["speed"].get<float>());
                expected.emplace_back(f, speed);
            }
        }
        EXPECT_EQ(logs, expected);
    }
}
