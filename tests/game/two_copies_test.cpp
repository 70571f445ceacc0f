// Two copies of the game on one data folder: the second stops at once, before
// it reads or writes anything there; a copy killed at any instant never keeps
// the next one out; copies on different folders run side by side. And whatever
// is killed when, the coins and cars together are worth what they were.
#include "menu_runs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace menu_runs;
using testing_game::Process;

namespace {

namespace fs = std::filesystem;

const Spot kPlay{580, 70}, kBuy{568, -580}, kRight{936, -320};
constexpr int kGap = 80;  // the garage's slides take 60 frames
constexpr int kCarPrices[5] = {0, 50, 100, 250, 500};

// A garage run that buys car `car` (1 to 4) and goes on for `frames` in all.
std::string buyingScript(int car) {
    Script s;
    s.tap(10, kPlay);
    for (int i = 1; i <= car; ++i) s.tap(10 + i * kGap, kRight);
    s.tap(10 + (car + 1) * kGap, kBuy);
    return s.str();
}

Process startGarage(const std::string& runDir, const std::string& dataDir, const std::string& script,
                    long long frames) {
    std::vector<std::string> args = {LAPTAP_BIN, "--no-render", "--start", "garage", "--frames",
                                     std::to_string(frames), "--data-dir", dataDir, "--trace", runDir + "/trace.jsonl"};
    if (!script.empty()) {
        std::ofstream(runDir + "/script.txt") << script;
        args.push_back("--script");
        args.push_back(runDir + "/script.txt");
    }
    return testing_game::startProcess(args, runDir + "/stdout.txt", runDir + "/stderr.txt");
}

// Every file of a folder with its bytes and its change time: what "touched
// nothing" compares.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        files[entry.path().filename()] = readText(entry.path()) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                                         std::to_string(st.st_mtim.tv_nsec) + "#" + std::to_string(st.st_ino);
    }
    return files;
}

// The coins in the store plus the price of every car owned.
int worth(const std::string& dataDir) {
    eng::Store store({dataDir + "/store.txt"});
    int w = store.get("Distance");
    std::ifstream cars(dataDir + "/vehicles.txt");
    int flag = 0;
    for (int i = 0; i < 5 && cars >> flag; ++i) w += kCarPrices[i] * (flag == 1);
    return w;
}

}  // namespace

// While a copy holds the folder (stopped here, so it cannot end meanwhile), a
// second one on it says so in one line and exits with 1 having written nothing,
// not even its trace; by another name for the same folder too. A copy on
// another folder runs as usual beside it.
TEST(TwoCopies, TheSecondOnOneFolderStopsBeforeTouchingIt) {
    const std::string dir = seededDir({{"Distance", 1000}});
    const std::string data = dir + "/data";
    fs::create_directories(dir + "/a");
    Process first = startGarage(dir + "/a", data, "", 1LL << 40);
    ASSERT_TRUE(testing_game::waitForText(dir + "/a/trace.jsonl", "store_flush")) << readText(first.err);
    ASSERT_TRUE(first.signal(SIGSTOP));
    const auto before = snapshot(data);

    const std::string aliases[] = {data, data + "/", dir + "/./data"};
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        const std::string runDir = testing_game::freshDir("second");
        Process second = startGarage(runDir, alias, buyingScript(1), 400);
        EXPECT_EQ(second.wait(), 1);
        std::string shown = alias;
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        EXPECT_EQ(readText(second.err), "another Lap Tap is running on " + shown + "\n");
        EXPECT_EQ(readText(second.out), "");
        EXPECT_FALSE(fs::exists(runDir + "/trace.jsonl"));
        EXPECT_EQ(snapshot(data), before);
    }
    // The folder's name is shown as any path is: no raw control byte.
    const std::string odd = dir + "/odd\x1b[31m";
    fs::create_directories(odd);
    fs::create_directories(dir + "/b");
    {
        Process holder = startGarage(dir + "/b", odd, "", 1LL << 40);
        ASSERT_TRUE(testing_game::waitForText(dir + "/b/trace.jsonl", "store_flush"));
        const std::string runDir = testing_game::freshDir("second");
        Process second = startGarage(runDir, odd, "", 10);
        EXPECT_EQ(second.wait(), 1);
        EXPECT_EQ(readText(second.err), "another Lap Tap is running on " + dir + "/odd\\x1b[31m\n");
        holder.signal(SIGTERM);
        EXPECT_EQ(holder.wait(), 0);
    }

    const std::string elsewhere = testing_game::freshDir("elsewhere");
    Process beside = startGarage(elsewhere, elsewhere + "/data", buyingScript(1), 400);
    EXPECT_EQ(beside.wait(), 0) << readText(beside.err);

    ASSERT_TRUE(first.signal(SIGCONT));
    ASSERT_TRUE(first.signal(SIGTERM));
    EXPECT_EQ(first.wait(), 0) << readText(first.err);
    EXPECT_EQ(worth(data), 1000);
}

// Two copies started together on one folder, each buying a car, and each
// killed (SIGKILL) at a random instant of its launch, its purchase or its end,
// or let run. Every copy ends killed, done, or turned away with its one line;
// the next launch always gets the folder; and the cars and coins are worth
// the 1000 coins there were, never more, never less. LAPTAP_TWO_COPY_ROUNDS
// sets the number of rounds.
TEST(TwoCopies, KilledAtRandomInstantsNeitherBlocksNorMakesCoins) {
    const char* env = std::getenv("LAPTAP_TWO_COPY_ROUNDS");
    const int rounds = env ? std::atoi(env) : 30;
    std::mt19937 random(std::random_device{}());
    // A garage run of 400 frames takes some 30-100 ms; kills land up to 150 ms in.
    std::uniform_int_distribution<int> killAt(0, 150000);
    std::map<std::string, int> outcomes;
    for (int round = 0; round < rounds; ++round) {
        const std::string dir = seededDir({{"Distance", 1000}});
        const std::string data = dir + "/data";
        Process copies[2];
        int delays[2];
        for (int k = 0; k < 2; ++k) {
            const std::string runDir = dir + "/copy" + std::to_string(k);
            fs::create_directories(runDir);
            copies[k] = startGarage(runDir, data, buyingScript(k + 1), 400);
            delays[k] = killAt(random);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", kills at " + std::to_string(delays[0]) + " and " +
                     std::to_string(delays[1]) + " us");
        const auto started = std::chrono::steady_clock::now();
        for (int k : {delays[0] <= delays[1] ? 0 : 1, delays[0] <= delays[1] ? 1 : 0}) {
            std::this_thread::sleep_until(started + std::chrono::microseconds(delays[k]));
            copies[k].signal(SIGKILL);
        }
        std::string outcome;
        for (Process& copy : copies) {
            const int status = copy.wait();
            if (status == -SIGKILL) {
                outcome += "killed ";
            } else if (status == 0) {
                outcome += "done ";
            } else {
                EXPECT_EQ(status, 1) << readText(copy.err);
                EXPECT_EQ(readText(copy.err), "another Lap Tap is running on " + data + "\n");
                outcome += "turned away ";
            }
        }
        ++outcomes[outcome];

        const std::string checkDir = testing_game::freshDir("check");
        Process next = startGarage(checkDir, data, "", 3);
        ASSERT_EQ(next.wait(), 0) << "the next launch: " << readText(next.err);
        EXPECT_EQ(worth(data), 1000);
    }
    std::string summary;
    for (auto& [outcome, count] : outcomes) summary += std::to_string(count) + " x " + outcome + "| ";
    RecordProperty("outcomes", summary);
    std::printf("%d rounds, each worth 1000 after: %s\n", rounds, summary.c_str());
}
