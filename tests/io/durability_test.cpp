// A writer killed with SIGKILL at random instants never leaves a store or an
// unlock file that is damaged, older than its last finished round, or holding
// a value it never wrote; and a purchase killed at any instant is, at the next
// launch, either whole (flag set and price taken) or not done at all.
#include "engine/store.h"
#include "io_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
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

Child startWriter(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string exe = LAPTAP_DURABILITY_WRITER;
    std::vector<char*> argv = {exe.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = fds[0];
    return child;
}

// Everything the child writes until it ends.
std::string readToEnd(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buf, size_t(n));
    }
    return text;
}

// Reads the child's lines until one is `line`; false if it ended first.
bool waitForLine(int fd, const std::string& line) {
    std::string text;
    char c;
    ssize_t n;
    while ((n = ::read(fd, &c, 1)) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0) continue;
        if (c != '\n') {
            text += c;
        } else if (text == line) {
            return true;
        } else {
            text.clear();
        }
    }
    return false;
}

void killAndReap(const Child& child) {
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
}

// The last round the child reported as finished, or `previous` if none.
int lastReported(int fd, int previous) {
    std::string text = readToEnd(fd);
    size_t end = text.rfind('\n');
    if (end == std::string::npos) return previous;
    size_t start = text.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return std::atoi(text.substr(start, end - start).c_str());
}

// Whether the store file records a purchase that has not ended.
bool purchaseInFlight(const std::string& storePath) {
    eng::Store store({storePath});
    bool found = false;
    for (const char* file : {"vehicles.txt", "character.txt"})
        for (int k = 1; k <= 4; ++k) found |= store.get("purchase." + std::string(file) + "." + std::to_string(k), -1) != -1;
    return found;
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
        Child child = startWriter({dir.path()});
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

// Each round a fresh bank of 2000 coins and first-run unlock files; the child
// buys the four cars and the four circuits (1600 coins) and is killed at a
// random instant of that. The next launch must find every car and circuit
// owned paid for, every other one not, and no purchase left in flight.
// LAPTAP_PURCHASE_KILLS sets the number of kills (300 by default).
TEST(Durability, AKilledPurchaseIsWholeOrNotDoneAtAll) {
    const char* wanted = std::getenv("LAPTAP_PURCHASE_KILLS");
    const int kills = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 300;
    const int kBank = 2000;
    const int carPrices[4] = {50, 100, 250, 500}, trackPrices[4] = {100, 100, 250, 250};
    auto fixture = [&](const iotest::ScratchDir& dir) {
        eng::Store store({dir.file("store.txt")});
        store.set("Distance", kBank);
        ASSERT_TRUE(store.flush());
    };
    using Clock = std::chrono::steady_clock;

    // How long the eight purchases take on this machine: the median of three
    // runs that are not killed (the machine is shared and noisy).
    std::vector<long> spans;
    for (int run = 0; run < 3; ++run) {
        iotest::ScratchDir dir;
        fixture(dir);
        Child child = startWriter({"buy", dir.path()});
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(waitForLine(child.out, "ready"));
        auto start = Clock::now();
        ASSERT_TRUE(waitForLine(child.out, "done"));
        spans.push_back(long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
        killAndReap(child);
        ::close(child.out);
    }
    std::sort(spans.begin(), spans.end());
    const long spanUs = spans[1];
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delayUs(0, spanUs + spanUs / 10);
    int torn = 0, lost = 0, leftInFlight = 0, inFlight = 0, completed = 0;
    std::string firstFault;
    for (int round = 0; round < kills; ++round) {
        iotest::ScratchDir dir;
        fixture(dir);
        Child child = startWriter({"buy", dir.path()});
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(waitForLine(child.out, "ready"));
        ::usleep(useconds_t(delayUs(random)));
        killAndReap(child);
        const std::string said = readToEnd(child.out);
        ::close(child.out);
        int reported = 0;
        for (size_t at = said.find("bought "); at != std::string::npos; at = said.find("bought ", at + 1)) ++reported;

        const bool pending = purchaseInFlight(dir.file("store.txt"));
        Child settle = startWriter({"settle", dir.path()});
        ASSERT_GT(settle.pid, 0);
        std::istringstream result(readToEnd(settle.out));
        ::close(settle.out);
        ::waitpid(settle.pid, nullptr, 0);
        int bank = -1, flags[8] = {};
        result >> bank;
        for (int& f : flags) result >> f;
        ASSERT_TRUE(result) << "settle said nothing";

        int paid = 0, owned = 0;
        for (int k = 0; k < 4; ++k) {
            paid += flags[k] * carPrices[k] + flags[4 + k] * trackPrices[k];
            owned += flags[k] + flags[4 + k];
        }
        const bool leftOver = purchaseInFlight(dir.file("store.txt"));
        const bool isTorn = bank + paid != kBank, isLost = owned != reported && owned != reported + 1;
        if ((isTorn || isLost || leftOver) && firstFault.empty()) {
            firstFault = "kill " + std::to_string(round) + ": bank " + std::to_string(bank) + ", " +
                         std::to_string(owned) + " owned for " + std::to_string(paid) + " coins, " +
                         std::to_string(reported) + " reported bought" + (leftOver ? ", a purchase left in flight" : "");
        }
        torn += isTorn;
        lost += isLost;
        leftInFlight += leftOver;
        inFlight += pending;
        completed += pending && owned == reported + 1;
    }
    std::printf("purchases: %d kills over %.1f ms of eight purchases: %d torn, %d inside a purchase "
                "(%d completed and %d dropped at the next launch)\n",
                kills, spanUs / 1000.0, torn, inFlight, completed, inFlight - completed);
    EXPECT_EQ(torn, 0) << "purchases half done, the first: " << firstFault;
    EXPECT_EQ(lost, 0) << "purchases reported done were lost, the first: " << firstFault;
    EXPECT_EQ(leftInFlight, 0) << "purchases still in flight after a launch, the first: " << firstFault;
    RecordProperty("kills", kills);
    RecordProperty("torn", torn);
    RecordProperty("in_flight", inFlight);
}
