// SIGTERM and SIGINT end the game the way a quit does, in every mode and under
// the Java host: the run loop leaves through its usual end (the statistics
// printed there show it did), traces the signal and exits with 0.
#include "run_game.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Case {
    const char* name;
    bool javaHost;
    const char* mode;  // "" for a window
    int signal;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class QuitSignal : public testing::TestWithParam<Case> {};

TEST_P(QuitSignal, EndsTheRunThroughItsQuit) {
    const Case c = GetParam();
    if (!*c.mode && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    const std::string dir = testing_game::freshDir("signal");
    std::vector<std::string> args;
    if (c.javaHost) args = {LAPTAP_JAVA, "-Djava.awt.headless=true", "-Dlaptap.library=" LAPTAP_JNI_LIBRARY, "-jar", LAPTAP_JAR};
    else args = {LAPTAP_BIN};
    if (*c.mode) args.push_back(c.mode);
    for (const char* a : {"--start", "race1", "--stats", "--trace"}) args.push_back(a);
    args.push_back(dir + "/trace.jsonl");
    args.push_back("--data-dir");
    args.push_back(dir + "/data");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A Java host in a sanitizer build needs their runtime preloaded (LAPTAP_JAVA_ENV).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    if (c.javaHost) {
        std::stringstream extra(LAPTAP_JAVA_ENV);
        for (std::string entry; std::getline(extra, entry, '|');)
            if (!entry.empty()) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);

    // Signal once the race is running: its set-up flushes the store.
    auto started = std::chrono::steady_clock::now();
    while (readText(dir + "/trace.jsonl").find("store_flush") == std::string::npos &&
           std::chrono::steady_clock::now() - started < 60s)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(pid, c.signal), 0);

    int status = 0;
    pid_t done = 0;
    for (auto t0 = std::chrono::steady_clock::now(); (done = waitpid(pid, &status, WNOHANG)) == 0;) {
        if (std::chrono::steady_clock::now() - t0 > 30s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "still running 30 s after the signal";
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(done, pid);
    const std::string err = readText(dir + "/stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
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
