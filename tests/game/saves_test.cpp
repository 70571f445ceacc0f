// What outlives a screen, through the real binary: the coins of a race left
// without a game over, a race sent to the background, and a purchase whose
// flag cannot be saved (a folder in its place, a file-size limit).
#include "race_runs.h"

#include "engine/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace race_runs;

namespace {

namespace fs = std::filesystem;

// The opponents stand still, so the race runs on without a crash; at the
// cruising speed the first lap is counted near frame 277.
constexpr long long kAfterOneLap = 300;

int storedKey(const std::string& runDir, const std::string& key) {
    return eng::Store({runDir + "/data/store.txt"}).get(key, -1);
}

// The store writes of one key, as "KEY=VALUE" texts, from frame `from` on.
std::vector<std::string> writesOf(const RaceRun& r, const std::string& key, long long from) {
    std::vector<std::string> out;
    for (const std::string& s : r.story(from, 1 << 30))
        if (s.rfind("store:" + key + "=", 0) == 0) out.push_back(s);
    return out;
}

}  // namespace

// One lap, then the race is left without a game over: every way of leaving
// banks the coin at once, the best score is left to a game over, and the
// garage shows the coin (once).
TEST(Saves, ARaceLeftWithoutAGameOverBanksItsCoins) {
    struct Case {
        const char* what;
        std::string script;
        long long length;
    };
    const long long at = kAfterOneLap;
    const Case cases[] = {
        {"pause, then home", line(at, "key back") + tap(at + 10, kPauseHomeButton), at + 30},
        {"quit (the window closed)", line(at, "quit"), at + 30},
        {"the last frame of --frames", "", at},
        {"to the background", line(at, "background"), at + 30},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = opponentsStandStill();
        RaceRun r = race(kBase, args, row.length, {at - 1}, row.script + line(at + 29, "state @/end.json"));
        EXPECT_EQ(r.globals(at - 1)["score"], 1);
        std::vector<std::string> banked = writesOf(r, "Distance", at);
        EXPECT_EQ(banked.empty() ? "nothing banked" : banked.front(), "store:Distance=1");
        EXPECT_EQ(storedKey(r.run.dir, "Distance"), 1);
        EXPECT_EQ(storedKey(r.run.dir, "HIGHSCORE"), 0);
        if (std::string(row.what) == "to the background") {
            // Saved while in the background, before anything else could end the app.
            EXPECT_EQ(r.story(at, at), (std::vector<std::string>{"store:Distance=1", "flush"}));
        }
        if (std::string(row.what) == "pause, then home") {
            json garage = r.run.state("end.json");
            EXPECT_EQ(garage["screen"], "CarMenu");
            EXPECT_EQ(garage["globals"]["total"], 1);
            EXPECT_EQ(garage["layer"]["coinLabel"], "1");
        }
    }
}

// The background saves the bank and nothing else: once back, the race goes on
// exactly as if it had never left.
TEST(Saves, TheBackgroundChangesNothingInTheRace) {
    const long long away = kAfterOneLap, back = away + 90, later = 60;
    std::string held = line(200, "down " + kRight);  // the throttle stays held while away
    RaceRun plain = race(kBase, {}, away + later + 1, {away + later}, held);
    RaceRun left = race(kBase, {}, back + later + 1, {away, back + later},
                        held + line(away, "background") + line(back, "foreground"));
    json plainState = plain.at(away + later), awayState = left.at(back + later);
    ASSERT_FALSE(plainState.is_null());
    plainState.erase("frame");
    awayState.erase("frame");
    EXPECT_EQ(plainState, awayState);
    const int bank = left.globals(away)["total"];
    EXPECT_GT(bank, 0);
    EXPECT_EQ(left.story(away, away), (std::vector<std::string>{"store:Distance=" + std::to_string(bank), "flush"}));
}

// A game over saved the bank already: leaving after it writes nothing more
// from the race, so the garage's load is the only "Distance" after it.
TEST(Saves, AGameOverRaceIsNotBankedAgain) {
    RaceRun probe = race(kBase, {}, 3000, {});
    ASSERT_EQ(probe.gameOvers().size(), 1u);
    const long long over = probe.gameOvers().front();
    RaceRun r = race(kBase, {}, over + 40, {over}, tap(over + 10, kHomeButton));
    const int bank = r.globals(over)["total"];
    EXPECT_EQ(writesOf(r, "Distance", over + 1), std::vector<std::string>{"store:Distance=" + std::to_string(bank)});
    EXPECT_EQ(storedKey(r.run.dir, "Distance"), bank);
}

// "vehicles.txt" is a folder: the car cannot be bought, so the coins stay and
// the garage shows its refusal; the next launch still has them.
TEST(Saves, ACarWhoseFlagCannotBeSavedIsNotBought) {
    std::string dir = testing_game::freshDir("saves");
    fs::create_directories(dir + "/data/vehicles.txt");
    {
        eng::Store store({dir + "/data/store.txt"});
        store.set("Distance", 50);
        ASSERT_TRUE(store.flush());
    }
    // Window points of the garage's play button, then, with the garage view
    // raised, its right arrow and the buy button.
    const Point play{580, 570}, right{936, 320}, buy{568, 580};
    const std::string script = tap(10, play) + tap(90, right) + tap(110, buy) + line(120, "state @/s.json");
    std::vector<std::string> args = {"--no-render", "--start", "garage", "--frames", "121"};
    testing_game::Run run = testing_game::runGame(args, script, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json s = run.state("s.json");
    EXPECT_EQ(s["layer"]["currentCar"], 1);
    EXPECT_EQ(s["globals"]["total"], 50);
    EXPECT_EQ(s["layer"]["coinLabel"], "50");
    EXPECT_EQ(s["layer"]["visible"]["lockButton"], true);
    EXPECT_GT(s["layer"]["notEnoughOpacity"].get<int>(), 200) << "the refusal notice shows";
    EXPECT_EQ(s["layer"]["cars"][1]["colour"], json::array({0, 0, 0}));
    std::vector<std::string> effects;
    for (auto& event : run.trace())
        if (event["event"] == "effect_played") effects.push_back(event["file"]);
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects.back(), "res/lockSound.wav");
    // One line says why, however often the carousel read the folder.
    size_t warnings = 0;
    for (size_t at = run.err.find("vehicles.txt"); at != std::string::npos; at = run.err.find("vehicles.txt", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << run.err;
    EXPECT_TRUE(fs::is_directory(dir + "/data/vehicles.txt"));
    EXPECT_EQ(eng::Store({dir + "/data/store.txt"}).get("Distance"), 50);
}

// A FIFO as the store and a link as the car file: start-up neither blocks nor
// replaces them; the garage comes up on the defaults and says so, once each.
TEST(Saves, SaveFilesThatAreNotPlainFilesDoNotStopTheGame) {
    std::string dir = testing_game::freshDir("saves");
    fs::create_directories(dir + "/data");
    ASSERT_EQ(::mkfifo((dir + "/data/store.txt").c_str(), 0644), 0);
    std::ofstream(dir + "/elsewhere.txt") << "1\n1\n1\n1\n1\n";
    fs::create_symlink(dir + "/elsewhere.txt", dir + "/data/vehicles.txt");
    testing_game::Run run = testing_game::runGame({"--no-render", "--start", "garage", "--frames", "30"},
                                                  "29 state @/s.json\n", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.state("s.json")["globals"]["total"], 0);
    EXPECT_NE(run.err.find("store.txt cannot be read (it is a FIFO"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vehicles.txt cannot be read (it is a symbolic link"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_TRUE(fs::is_fifo(dir + "/data/store.txt"));
    EXPECT_TRUE(fs::is_symlink(dir + "/data/vehicles.txt"));
}

// --store starts a run with given saves, written as the game writes them, so
// every screen's load finds them (a --set of total would be reloaded over at
// once); they stay for the next launch, and a bad one writes nothing at all.
TEST(Saves, StoreValuesFromTheCommandLineReachEveryScreen) {
    struct Case {
        const char* start;
        std::vector<std::string> stores;
        std::vector<std::pair<std::string, json>> expect;  // a global or a layer member, and its value
    };
    const Case cases[] = {
        {"garage", {"Distance=777", "CarChoose=3"}, {{"total", 777}, {"layer.coinLabel", "777"}, {"layer.currentCar", 3}}},
        {"tracks", {"Distance=120", "TrackChoose=4"}, {{"total", 120}, {"layer.currentTrack", 4}}},
        {"race2", {"Distance=55", "HIGHSCORE=9"}, {{"total", 55}, {"highScore", 9}, {"layer.labels.coinCount", "55"}}},
        {"garage", {"Distance=-3"}, {{"total", -3}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.start) + " " + row.stores.front());
        std::string dir = testing_game::freshDir("store-option");
        std::vector<std::string> args = {"--no-render", "--start", row.start, "--frames", "3"};
        for (const std::string& kv : row.stores) args.insert(args.end(), {"--store", kv});
        testing_game::Run run = testing_game::runGame(args, "2 state @/s.json\n", dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json s = run.state("s.json");
        for (auto& [what, value] : row.expect) {
            json at = what.rfind("layer.", 0) == 0 ? s["layer"] : s["globals"];
            std::string path = what.rfind("layer.", 0) == 0 ? what.substr(6) : what;
            for (size_t dot; (dot = path.find('.')) != std::string::npos; path = path.substr(dot + 1))
                at = at[path.substr(0, dot)];
            EXPECT_EQ(at[path], value) << what;
        }
        for (const std::string& kv : row.stores) {
            auto eq = kv.find('=');
            EXPECT_EQ(storedKey(dir, kv.substr(0, eq)), std::stoi(kv.substr(eq + 1))) << "kept for the next launch";
        }
    }
    // A bad --store, even after a good one, leaves the data folder untouched.
    std::string dir = testing_game::freshDir("store-option-bad");
    testing_game::Run bad = testing_game::runGame({"--no-render", "--frames", "3", "--store", "Distance=5", "--store", "Coins=5"}, "",
                                    dir);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(fs::exists(dir + "/data/store.txt"));
}

namespace {

// Runs `argv` under a file-size limit of 0 bytes (ulimit -f 0), its stdout and
// stderr into one pipe, as a terminal would take them past the limit: what it
// printed, and its exit status or minus the signal that ended it.
std::pair<std::string, int> runWithoutFileSpace(std::vector<std::string> argv) {
    int out[2];
    if (::pipe(out) != 0) return {"", -1};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)};
}

}  // namespace

// A file-size limit takes the path a full disk takes: the purchase is refused
// with one warning, the bank and the car file stay, no temporary file is left,
// and the run ends with 0, natively and under the Java host.
TEST(Saves, AFileSizeLimitRefusesAPurchaseAsAFullDiskDoes) {
    for (bool javaHost : {false, true}) {
        SCOPED_TRACE(javaHost ? "the Java host" : "the native binary");
        const std::string dir = testing_game::freshDir("fsize");
        fs::create_directories(dir + "/data");
        {
            eng::Store store({dir + "/data/store.txt"});
            store.set("Distance", 100);
            store.set("CarChoose", 0);
            ASSERT_TRUE(store.flush());
        }
        std::ofstream(dir + "/data/vehicles.txt") << "1\n0\n0\n0\n0\n";
        std::ofstream(dir + "/script.txt") << tap(10, {580, 570}) << tap(90, {936, 320}) << tap(110, {568, 580});
        std::vector<std::string> argv;
        if (javaHost) argv = {LAPTAP_JAVA, "-Djava.awt.headless=true", "-Dlaptap.library=" LAPTAP_JNI_LIBRARY, "-jar", LAPTAP_JAR};
        else argv = {LAPTAP_BIN};
        for (const char* arg : {"--no-render", "--start", "garage", "--frames", "140", "--data-dir"}) argv.push_back(arg);
        argv.push_back(dir + "/data");
        argv.push_back("--script");
        argv.push_back(dir + "/script.txt");
        auto [printed, status] = runWithoutFileSpace(argv);
        EXPECT_EQ(status, 0) << printed;
        EXPECT_EQ(printed, "laptap: FILES: could not write " + dir +
                               "/data/store.txt (write failed: File too large); the old file is kept\n");
        EXPECT_EQ(storedKey(dir, "Distance"), 100);
        EXPECT_EQ(storedKey(dir, "purchase.vehicles.txt.1"), -1);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir + "/data")) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{".lock", "store.txt", "vehicles.txt"}));
    }
}
