// The launch into the base race: the command line and the set-up's values.
// What the race looks like is in race_pictures_test.cpp.
#include "race/RaceLayer.h"
#include "race/car_table.h"
#include "run_game.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using testing_game::runGame;
using nlohmann::json;

TEST(CommandLine, HelpVersionAndClearErrors) {
    EXPECT_EQ(runGame({"--help"}).exitCode, 0);
    auto v = runGame({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_NE(v.out.find("laptap "), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        std::string script;
        const char* says;
    };
    std::vector<Case> cases = {
        {{"--no-render", "--start", "garden"}, "", "unknown screen"},
        {{"--no-render", "--size", "12x"}, "", "--size"},
        {{"--no-render", "--set", "nosuch=1"}, "", "nosuch"},
        {{"--no-render", "--set", "score=abc"}, "", "score"},
        {{"--no-render", "--frames", "5"}, "1 state @/a.json\n2 jump 3 4\n", "line 2"},
        {{"--no-render", "--frames", "5"}, "x down 1 2\n", "line 1"},
        {{"--no-render", "--frames", "5"}, "1 state @/a.json\n2 set nosuch=1\n", "line 2"},
        {{"--no-render", "--frames", "5"}, "2 set score=abc\n", "line 1"},
        {{"--no-render", "--frames", "5"}, "2 set score\n", "line 1"},
        {{"--bogus"}, "", "--bogus"},
        // A value never starts with "--": the option after it is not taken for it.
        {{"--trace", "--no-render", "--frames", "1"}, "", "--trace needs a file, not the option --no-render"},
        {{"--no-render", "--start", ""}, "", "--start needs a screen name"},
        {{"--no-render", "--start="}, "", "--start needs a screen name"},
        {{"--no-render", "--size", "1136X640"}, "", "--size 1136X640: expected WxH"},
        {{"--no-render=yes"}, "", "--no-render takes no value"},
        {{"--no-render", "--script", "/proc/self/mem"}, "", "/proc/self/mem: it is a file of the kernel's"},
    };
    for (auto& c : cases) {
        auto r = runGame(c.args, c.script);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.trace().empty() || c.script.empty()) << "a bad script must not start the run";
    }
    // "--opt=VALUE" gives a value in the same word, whatever it starts with.
    const std::string dir = testing_game::freshDir("equals");
    auto r = runGame({"--no-render", "--frames=3", "--start=garage", "--stats", "--script=" + dir + "/--s.txt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("/--s.txt"), std::string::npos) << "the script's name was taken whole: " << r.err;
    std::ofstream(dir + "/--s.txt") << "2 state " << dir << "/s.json\n";
    r = runGame({"--no-render", "--frames=3", "--start=garage", "--stats", "--script=" + dir + "/--s.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("stats: frames 3"), std::string::npos) << r.out;
    std::ifstream dump(dir + "/s.json");
    EXPECT_EQ(json::parse(dump, nullptr, false)["screen"], "CarMenu");
}

// A capture that cannot be written (a full disk) says so in one warning, a
// state dump as a screenshot, and the run goes on to its end.
TEST(CommandLine, CapturesThatCannotBeWrittenWarn) {
    auto r = runGame({"--headless", "--start", "blank", "--frames", "3"}, "1 state /dev/full\n2 shot /dev/full\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "laptap: STATE: /dev/full: cannot write the file\nlaptap: SHOT: /dev/full: cannot write the file\n");
}

// Paths from the command line reach later warnings escaped, as the option
// errors show them: a missing asset folder and an unreadable store, each with
// an escape sequence in its name.
TEST(CommandLine, WarningsShowPathsWithoutRawBytes) {
    const std::string dir = testing_game::freshDir("raw");
    const std::string data = dir + "/data\x1b]0;title\x07";
    std::filesystem::create_directories(data);
    ASSERT_EQ(::mkfifo((data + "/store.txt").c_str(), 0644), 0);
    auto r = runGame({"--no-render", "--start", "garage", "--frames", "2", "--data-dir", data, "--assets",
                      dir + "/assets\x1b[2J"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("assets\\x1b[2J/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("data\\x1b]0;title\\x07/store.txt cannot be read"), std::string::npos) << r.err;
    for (char c : r.err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// No display, no XDG_RUNTIME_DIR and (on most test machines) no sound card:
// what the libraries print of it on their own (ALSA's page, the Wayland
// client's complaint) never reaches the terminal; lines of ours say it, the
// sound's (if any) that the game plays silent, natively and under the Java host.
TEST(CommandLine, NoDisplayNoSoundOnlyOurLines) {
    for (bool javaHost : {false, true}) {
        SCOPED_TRACE(javaHost ? "the Java host" : "the native binary");
        const std::string dir = testing_game::freshDir("nodisplay");
        std::vector<std::string> argv;
        if (javaHost) argv = {LAPTAP_JAVA, "-Djava.awt.headless=true", "-Dlaptap.library=" LAPTAP_JNI_LIBRARY, "-jar", LAPTAP_JAR};
        else argv = {LAPTAP_BIN};
        for (const char* arg : {"--frames", "3", "--data-dir"}) argv.push_back(arg);
        argv.push_back(dir + "/data");
        testing_game::Process game = testing_game::startProcess(argv, dir + "/out.txt", dir + "/err.txt",
                                                                {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="});
        EXPECT_EQ(game.wait(), 1);
        std::ifstream err(dir + "/err.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(err, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "laptap: no display found; start one (e.g. Xvfb) or use --headless to draw offscreen");
        for (const std::string& line : lines) {
            EXPECT_EQ(line.rfind("laptap: ", 0), 0u) << line;
            if (line.find("AUDIO") != std::string::npos) {
                EXPECT_NE(line.find("the game plays silent"), std::string::npos) << line;
            }
        }
        EXPECT_LE(lines.size(), 2u);
    }
}

// A car number outside 0..4 (a store edited by hand, a --set) gives the first
// car whole. What each car's tuning does is in the race's speed tests and
// the garage's; this table would only retype car_table.cpp.
TEST(CarTable, AnyOtherValueGivesTheFirstCar) {
    for (int car : {5, -1, 1000, 2147483647, -2147483647 - 1}) EXPECT_EQ(&carTuning(car), &carTuning(0)) << car;
    for (int car = 1; car <= 4; ++car) {
        EXPECT_NE(&carTuning(car), &carTuning(0)) << car;
        EXPECT_STRNE(carTuning(car).model, carTuning(0).model) << car;
    }
}

TEST(Camera, FieldOfViewRule) {
    struct Case {
        float w, h, fov;
    };
    // The windows 1024 and 2048 wide expect a scaled angle, the other three a plain 60. For 2048 x
    // 600 the width gives the larger scale, 2048 / 1136 = 1.803 against 600 / 640 = 0.938, so the
    // result is 1.803 * 60 * 1.05 / 2, about 56.8.
    const Case cases[] = {
        {1024, 768, 1.2f * 60 * 1.05f},      // the larger scale is 768 / 640
        {2048, 1536, 2.4f * 60 * 1.05f / 2},  // 1536 / 640
        {1136, 640, 60}, {800, 480, 60}, {2560, 1080, 60}, {2048, 600, 2048 / 1136.0f * 60 * 1.05f / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(RaceLayer::fieldOfView({c.w, c.h}), c.fov, 1e-3) << c.w << "x" << c.h;
}

TEST(Launch, SetUpValuesInTheStateDump) {
    // score, var3 and fast start non-zero, so a 0 in the dump shows that the set-up reset them.
    // The dump is taken at frame 1, when the angles have moved by one step.
    auto r = runGame({"--no-render", "--start", "race1", "--frames", "2", "--set", "carSelected=7", "--set", "a=123", "--set", "b=45",
                      "--set", "score=9", "--set", "var3=1", "--set", "fast=1"},
                     "1 state @/s1.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = r.state("s1.json");
    // Stops here on a null dump: indexing a null json that isn't const quietly turns it into an
    // object, and the later get calls would then throw on the null members.
    ASSERT_FALSE(s.is_null());
    EXPECT_EQ(s["screen"], "Level1");
    json& g = s["globals"];
    // A car outside 0..4 is the yellow car with car 0's tuning.
    EXPECT_FLOAT_EQ(g["speedLimit"].get<float>(), 2.0f);
    EXPECT_FLOAT_EQ(g["brakeFactor"].get<float>(), 0.02f);
    EXPECT_EQ(s["layer"]["trailOffset"], 20);
    // What the set-up resets, and what it leaves (the angles carry on).
    EXPECT_EQ(g["score"], 0);
    EXPECT_EQ(g["var3"], 0);
    EXPECT_EQ(g["fast"], 0);
    EXPECT_EQ(g["gameOverValue"], false);
    // One step: the float 1.3 is below the double 1.3, so the drift adds brakeFactor.
    EXPECT_NEAR(g["a"].get<double>(), 123 + 1.32, 1e-3);
    // b moves by 1.2 with no drift added, to 46.2, while a reaches 124.32. The tolerance is far
    // below the 0.02 drift, so a missing or extra drift would show.
    EXPECT_NEAR(g["b"].get<double>(), 45 + 1.2, 1e-3);
    EXPECT_FLOAT_EQ(g["factorX"].get<float>(), 1);
    EXPECT_FLOAT_EQ(g["minVal"].get<float>(), 1);
    json& layer = s["layer"];
    EXPECT_EQ(layer["runState"], 0);
    json& nodes = layer["nodes"];
    // json compares integers and floats by value, so these whole numbers match a dump that writes
    // 668.0, but with no tolerance.
    EXPECT_EQ(nodes["camera"]["position"], json::array({668, 200, 370}));
    EXPECT_EQ(nodes["camera"]["rotation"], json::array({10, 0, 0}));
    EXPECT_EQ(nodes["opponent1"]["position"], json::array({-700, -8778, 0}));
    EXPECT_EQ(nodes["opponent2"]["position"], json::array({-20020, -921, 0}));
    EXPECT_EQ(nodes["coin"]["position"][0], 248);
    EXPECT_EQ(nodes["coin"]["position"][1], 515);
    // Checked apart from x and y because only this coordinate is allowed a rounding error.
    EXPECT_NEAR(nodes["coin"]["position"][2].get<double>(), 30, 1e-3);
    // Both panels start far outside the 1136 x 640 layout.
    EXPECT_EQ(nodes["pauseLayer"]["position"], json::array({2000, 20000, 0}));
    EXPECT_EQ(nodes["resultLayer"]["position"], json::array({2000, 20000, 0}));
    EXPECT_EQ(layer["lapCounter"], "00");
    EXPECT_FLOAT_EQ(layer["cameraFieldOfView"].get<float>(), 60);
    // The player's car sits on its ring at a.
    double rad = (123 + 1.32) * M_PI / 180;
    // Sine goes with x and cosine with y, so angle 0 points along +y and a growing angle turns
    // towards +x. At 124.32 degrees the car is near (466.9, 212.9).
    EXPECT_NEAR(nodes["playerCar"]["position"][0].get<double>(), 310 + 190 * std::sin(rad), 1e-2);
    EXPECT_NEAR(nodes["playerCar"]["position"][1].get<double>(), 320 + 190 * std::cos(rad), 1e-2);
    EXPECT_NEAR(nodes["playerCar"]["position"][2].get<double>(), 30, 1e-4);
    // The set-up's log line and store loads (the end of the run banks the coins again).
    EXPECT_NE(r.out.find("enemy car 2 bb width "), std::string::npos);
    // The loads show up in the trace as store_write events, and the frame 0 condition keeps writes
    // of later frames out of the count.
    int loads = 0;
    for (auto& ev : r.trace())
        if (ev["frame"] == 0 && ev["event"] == "store_write" && (ev["key"] == "HIGHSCORE" || ev["key"] == "Distance"))
            ++loads;
    EXPECT_EQ(loads, 2);
}

// The first screen's images are decoded while the GL context is created: by
// the first frame each was taken from there, none was decoded again on the
// spot, and none was decoded for nothing.
TEST(Launch, FirstScreensImagesAreDecodedAhead) {
    for (const char* start : {"race1", "race2", "race3", "garage", "tracks", "splash", ""}) {
        std::vector<std::string> args = {"--no-render", "--frames", "1", "--stats"};
        // The empty name adds no --start, so that pass covers the screen the program opens by
        // itself.
        if (*start) args.insert(args.end(), {"--start", start});
        auto r = runGame(args);
        ASSERT_EQ(r.exitCode, 0) << start << r.err;
        // The matches point into r.out, so r has to outlive m.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("first frame: (\\d+) decoded ahead, (\\d+) on the spot, "
                                                           "(\\d+) decoded for nothing")))
            << start << r.out;
        // Without this, a run that decoded nothing at all could pass the two zero checks below.
        EXPECT_GT(std::stoi(m[1]), 0) << start;
        EXPECT_EQ(m[2], "0") << start << ": an image the screen draws at once is missing from its list";
        EXPECT_EQ(m[3], "0") << start << ": its list names an image the screen does not draw";
    }
}

// --stats tells each screen change with the frame it came in, and the run's
// longest frame after its first; frames without drawing count nothing.
TEST(Launch, StatsTellTheScreenChangesAndTheLongestFrame) {
    auto r = runGame({"--no-render", "--frames", "310", "--stats"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("stats: screen changes: newScene->CarMenu "), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("longest screen change newScene -> CarMenu [0-9.]+ ms \\(steps "
                                                    "[0-9.]+, draw [0-9.]+ in (full|part)\\), frame 300\\n")))
        << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("longest frame after the first [0-9.]+ ms .*, frame (\\d+)")))
        << r.out;
    EXPECT_GT(std::stoi(m[1]), 1);
    EXPECT_LE(std::stoi(m[1]), 310);
}
