// A writer killed with SIGKILL at random instants never leaves a store or an
// unlock file that is damaged, older than its last finished round, or holding
// a value it never wrote.
#include "engine/store.h"
#include "io_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of the child's stdout
};

Child startWriter(const std::string& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string exe = LAPTAP_DURABILITY_WRITER;
    char* argv[] = {exe.data(), const_cast<char*>(dir.c_str()), nullptr};
    Child child;
    if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = fds[0];
    return child;
}

// The last round the child reported as finished, or `previous` if none.
int lastReported(int fd, int previous) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buf, size_t(n));
    }
    size_t end = text.rfind('\n');
    if (end == std::string::npos) return previous;
    size_t start = text.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return std::atoi(text.substr(start, end - start).c_str());
}

std::string vehiclesText(int i) {
    std::string text;
    for (int k = 0; k < 5; ++k) text += std::to_string(i + k) + "\n";
    return text;
}

}  // namespace

TEST(Durability, KilledWriterLeavesOnlyWholeWrittenValues) {
    iotest::ScratchDir dir;
    iotest::Warnings warnings;
    std::mt19937 random(20240501);
    // Some kills land in the child's start-up, most a few rounds in.
    std::uniform_int_distribution<int> delayUs(0, 12000);
    int storeBefore = 0;            // "Distance" when the child started
    std::string vehiclesBefore;     // "vehicles.txt" then ("" = none yet)
    int kills = 0;
    int midRound = 0;  // kills that left a round half done
    for (int round = 0; round < 200; ++round) {
        Child child = startWriter(dir.path());
        ASSERT_GT(child.pid, 0);
        ::usleep(useconds_t(delayUs(random)));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        ASSERT_FALSE(WIFEXITED(status)) << "the writer stopped on its own with " << WEXITSTATUS(status);
        kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const int reported = lastReported(child.out, -1);
        ::close(child.out);

        // The last finished round is on disk; the one in flight may be, in part:
        // the store first, then the unlock file.
        const int lastStore = reported >= 0 ? reported : storeBefore;
        const std::string lastVehicles = reported >= 0 ? vehiclesText(reported) : vehiclesBefore;
        SCOPED_TRACE("kill " + std::to_string(round) + " after round " + std::to_string(lastStore));
        eng::Store store({dir.file("store.txt")});
        const int distance = store.get("Distance");
        ASSERT_TRUE(warnings.lines().empty()) << warnings.lines()[0];
        ASSERT_TRUE(distance == lastStore || distance == lastStore + 1) << distance;
        ASSERT_EQ(store.get("HIGHSCORE"), distance == 0 ? 0 : 3 * distance + 1);
        const std::string vehicles = iotest::readFile(dir.file("vehicles.txt"));
        if (distance == lastStore) {
            ASSERT_EQ(vehicles, lastVehicles);
        } else {
            ASSERT_TRUE(vehicles == lastVehicles || vehicles == vehiclesText(distance)) << vehicles;
        }
        midRound += distance != lastStore || vehicles != lastVehicles;
        storeBefore = distance;
        vehiclesBefore = vehicles;
    }
    EXPECT_EQ(kills, 200);
    // How much the kills covered depends on the machine; it is reported, not checked.
    std::printf("durability: 200 kills, %d rounds written, %d kills inside a round\n", storeBefore, midRound);
    RecordProperty("rounds", storeBefore);
    RecordProperty("mid_round_kills", midRound);
}
