// SIGTERM and SIGINT end the game the way a quit does, in every mode and under
// the Java host: the run loop leaves through its usual end (the statistics
// printed there show it did), traces the signal and exits with 0; and one that
// comes while the game is still being started never crashes it.
#include "run_game.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// `name` becomes the test's suffix through the generator at the end, so it must be unique and hold
// only characters gtest accepts in a name.
struct Case {
    const char* name;
    bool javaHost;
    const char* mode;  // "" for a window
    int signal;
};

// A file that can't be opened gives an empty string, so the trace can be polled before the child
// has created it.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game under the Java host or natively, with `args` after the host's own,
// its output into `dir`; `vmOptions` go to the Java VM. A Java host in a
// sanitizer build needs their runtime preloaded (LAPTAP_JAVA_ENV).
testing_game::Process startGame(bool javaHost, const std::vector<std::string>& args, const std::string& dir,
                                const std::vector<std::string>& vmOptions = {}) {
    std::vector<std::string> argv;
    if (javaHost) {
        argv = {LAPTAP_JAVA, "-Djava.awt.headless=true", "-Dlaptap.library=" LAPTAP_JNI_LIBRARY};
        argv.insert(argv.end(), vmOptions.begin(), vmOptions.end());
        argv.insert(argv.end(), {"-jar", LAPTAP_JAR});
    } else {
        argv = {LAPTAP_BIN};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> extraEnv;
    if (javaHost) {
        std::stringstream extra(LAPTAP_JAVA_ENV);
        for (std::string entry; std::getline(extra, entry, '|');)
            if (!entry.empty()) extraEnv.push_back(entry);
    }
    return testing_game::startProcess(argv, dir + "/stdout.txt", dir + "/stderr.txt", extraEnv);
}

// Waits for the end of `game`, killing it if it still runs `limit` after `from`.
int waitAtMost(const testing_game::Process& game, std::chrono::steady_clock::time_point from,
               std::chrono::seconds limit) {
    std::thread watchdog([&game, from, limit] {
        while (game.signal(0) && std::chrono::steady_clock::now() - from < limit) std::this_thread::sleep_for(20ms);
        game.signal(SIGKILL);
    });
    const int status = game.wait();
    watchdog.join();
    return status;
}

class QuitSignal : public testing::TestWithParam<Case> {};

TEST_P(QuitSignal, EndsTheRunThroughItsQuit) {
    const Case c = GetParam();
    if (!*c.mode && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    const std::string dir = testing_game::freshDir("signal");
    std::vector<std::string> args;
    if (*c.mode) args.push_back(c.mode);
    for (std::string a : {"--start", "race1", "--stats", "--trace", "@trace", "--data-dir", "@data"})
        args.push_back(a == "@trace" ? dir + "/trace.jsonl" : a == "@data" ? dir + "/data" : a);
    testing_game::Process game = startGame(c.javaHost, args, dir);
    ASSERT_GT(game.pid, 0);

    // Signal once the race is running: its set-up flushes the store.
    ASSERT_TRUE(testing_game::waitForText(dir + "/trace.jsonl", "store_flush"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(game.signal(c.signal));
    const int status = waitAtMost(game, std::chrono::steady_clock::now(), 30s);
    const std::string err = readText(dir + "/stderr.txt");
    EXPECT_EQ(status, 0) << "a negative status is the signal that ended it\n" << err;
    EXPECT_NE(readText(dir + "/stdout.txt").find("stats: frames"), std::string::npos) << "the run's end was skipped";
    const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(readText(dir + "/trace.jsonl").find("\"event\":\"quit_signal\",\"signal\":\"" + name + "\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, QuitSignal,
                         testing::Values(Case{"NoRenderTerm", false, "--no-render", SIGTERM},
                                         Case{"NoRenderInt", false, "--no-render", SIGINT},
                                         Case{"HeadlessTerm", false, "--headless", SIGTERM},
                                         Case{"HeadlessInt", false, "--headless", SIGINT},
                                         Case{"WindowTerm", false, "", SIGTERM},
                                         Case{"JavaHostTerm", true, "--no-render", SIGTERM},
                                         Case{"JavaHostInt", true, "--headless", SIGINT}),
                         [](const testing::TestParamInfo<Case>& instance) { return std::string(instance.param.name); });

}  // namespace

namespace {

struct EarlyHost {
    const char* name;
    bool javaHost;
};

class EarlySignal : public testing::TestWithParam<EarlyHost> {};

bool emptyOrMissing(const std::string& dir) {
    std::error_code ec;
    return !std::filesystem::exists(dir, ec) || std::filesystem::is_empty(dir, ec);
}

}  // namespace

// SIGTERM or SIGINT at a random instant of the first 500 ms, from the loading
// of the host to the splash's first frames: the run never crashes. Either the
// game had the signal and ended through its quit (traced, exit 0), or the
// signal came before the game had started and the process ended without
// having written anything. Under the Java host a third end is right: the VM's
// own handler took the signal before the host's and began the VM's exit,
// which found the game started; the host asked it to quit (as SIGTERM) and the
// exit ended the process, with its status, once the run had ended.
// LAPTAP_EARLY_SIGNAL_ROUNDS sets the runs per host, LAPTAP_EARLY_SIGNAL_FROM_MS
// and LAPTAP_EARLY_SIGNAL_MS the start (0) and end (500 ms) of the span.
TEST_P(EarlySignal, AtAnyInstantOfTheLaunchEndsTheRunCleanly) {
    const EarlyHost host = GetParam();
    const char* env = std::getenv("LAPTAP_EARLY_SIGNAL_ROUNDS");
    const int rounds = env ? std::atoi(env) : 12;
    const char* from = std::getenv("LAPTAP_EARLY_SIGNAL_FROM_MS");
    const char* span = std::getenv("LAPTAP_EARLY_SIGNAL_MS");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> instant(1000 * (from ? std::atoi(from) : 0), 1000 * (span ? std::atoi(span) : 500));
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    int quits = 0, underExit = 0, before = 0, failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const int failuresBefore = result.total_part_count();
        const std::string dir = testing_game::freshDir("early");
        const int sig = random() % 2 ? SIGTERM : SIGINT;
        const int at = instant(random);
        SCOPED_TRACE(std::string(sig == SIGTERM ? "SIGTERM" : "SIGINT") + " at " + std::to_string(at / 1000) + " ms");
        const auto started = std::chrono::steady_clock::now();
        testing_game::Process game = startGame(host.javaHost,
                                               {"--headless", "--frames", "100000", "--stats", "--trace",
                                                dir + "/trace.jsonl", "--data-dir", dir + "/data"},
                                               dir);
        ASSERT_GT(game.pid, 0);
        std::this_thread::sleep_until(started + std::chrono::microseconds(at));
        game.signal(sig);
        // A run that missed its signal would go on for minutes: it fails below.
        const int status = waitAtMost(game, started, 60s);
        const std::string trace = readText(dir + "/trace.jsonl"), err = readText(dir + "/stderr.txt");
        const bool ranItsEnd = readText(dir + "/stdout.txt").find("stats: frames") != std::string::npos;
        const std::string name = sig == SIGINT ? "SIGINT" : "SIGTERM";
        if (status == 0) {
            ++quits;
            EXPECT_NE(trace.find("\"event\":\"quit_signal\",\"signal\":\"" + name + "\""), std::string::npos) << err;
            EXPECT_TRUE(ranItsEnd) << err;
        } else if (host.javaHost && status == 128 + sig && !trace.empty()) {
            ++underExit;
            EXPECT_NE(trace.find("\"event\":\"quit_signal\",\"signal\":\"SIGTERM\""), std::string::npos)
                << "the VM's exit ended the game without its quit\n" << err;
            EXPECT_TRUE(ranItsEnd) << err;
        } else {
            ++before;
            // Ended by the signal (or by the VM, still starting, with its own status) before
            // the game took it; never by another signal (SIGABRT, SIGSEGV: a crash).
            const bool crashed = (status < 0 && status != -sig) || status == 128 + SIGABRT || status == 128 + SIGSEGV;
            EXPECT_FALSE(crashed) << "status " << status << "\n" << err;
            EXPECT_TRUE(status == -sig || host.javaHost) << "status " << status << "\n" << err;
            EXPECT_TRUE(trace.empty()) << trace;
            EXPECT_TRUE(emptyOrMissing(dir + "/data")) << "the data folder was written";
        }
        failed += result.total_part_count() > failuresBefore;
    }
    std::printf("%s: %d runs, %d quit through the game, %d through its quit under the VM's exit, %d ended before "
                "it started; %d failed\n",
                host.name, rounds, quits, underExit, before, failed);
}

INSTANTIATE_TEST_SUITE_P(BothHosts, EarlySignal,
                         testing::Values(EarlyHost{"Native", false}, EarlyHost{"JavaHost", true}),
                         [](const testing::TestParamInfo<EarlyHost>& p) { return std::string(p.param.name); });

namespace {

struct VmExitCase {
    const char* name;
    const char* agent;  // the options of the agent that begins the VM's exit (tests/game/java)
    int status;
    bool gameStarts;
};

class VmExit : public testing::TestWithParam<VmExitCase> {};

}  // namespace

// The Java VM's own exit, begun on a thread of its own at the instants of the
// launch where a signal its default handler took (before the host's own) would
// begin it, and held 1.5 s as a loaded machine can hold it: it never ends the
// process under the game. Begun before the game starts, the game never does;
// begun while it runs, the game ends through its quit first.
TEST_P(VmExit, DuringTheLaunchNeverEndsTheProcessUnderTheGame) {
    const VmExitCase c = GetParam();
    const std::string dir = testing_game::freshDir("vm-exit");
    testing_game::Process game = startGame(
        true, {"--headless", "--start", "race1", "--frames", "100000", "--stats", "--trace", dir + "/trace.jsonl",
               "--data-dir", dir + "/data"},
        dir, {std::string("-javaagent:") + LAPTAP_VM_EXIT_JAR + "=" + c.agent});
    ASSERT_GT(game.pid, 0);
    const int status = waitAtMost(game, std::chrono::steady_clock::now(), 60s);
    const std::string trace = readText(dir + "/trace.jsonl"), err = readText(dir + "/stderr.txt");
    EXPECT_EQ(status, c.status) << err;
    if (c.gameStarts) {
        EXPECT_NE(trace.find("\"event\":\"quit_signal\",\"signal\":\"SIGTERM\""), std::string::npos)
            << "the exit ended the game without its quit\n" << err;
        EXPECT_NE(readText(dir + "/stdout.txt").find("stats: frames"), std::string::npos) << "the run's end was skipped";
    } else {
        EXPECT_TRUE(trace.empty()) << trace;
        EXPECT_TRUE(emptyOrMissing(dir + "/data")) << "the data folder was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    JavaHost, VmExit,
    testing::Values(VmExitCase{"SignalBeforeTheHostsHandler", "hold=1500,signal=INT", 128 + SIGINT, false},
                    VmExitCase{"ExitAsTheGameStarts", "hold=1500,exitInRun=130", 130, true},
                    VmExitCase{"ExitInTheRace", "hold=1500,exitInRun=143:700", 143, true}),
    [](const testing::TestParamInfo<VmExitCase>& p) { return std::string(p.param.name); });
