// The unlock files and the store loads, through the functions the garage and
// the track selection call, and the services facade with no Java VM.
#include "app/save_data.h"
#include "engine/files.h"
#include "engine/store.h"
#include "io_test_util.h"
#include "services/ThirdPartyInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace fs = std::filesystem;
using iotest::readFile;
using iotest::ScratchDir;
using iotest::writeFile;

namespace {

std::array<int, 5> toArray(const int (&list)[5]) { return {list[0], list[1], list[2], list[3], list[4]}; }

class UnlockFiles : public ::testing::Test {
protected:
    void SetUp() override { eng::setWritableDir(dir.path()); }
    void TearDown() override { eng::setWritableDir(""); }
    ScratchDir dir;
};

}  // namespace

TEST_F(UnlockFiles, FirstReadCreatesTheFirstRunContent) {
    int vehicles[5] = {0, 1, 1, 1, 1};
    readUnlockList(kCarsListFile, vehicles);
    EXPECT_EQ(readFile(dir.file("vehicles.txt")), "1\n0\n0\n0\n0\n");
    EXPECT_EQ(toArray(vehicles), (std::array<int, 5>{1, 0, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(dir.file("character.txt")));
}

// What a file on disk holds, and what a list that held 7s before reads.
TEST_F(UnlockFiles, ReadingFollowsFormattedExtraction) {
    struct Case {
        const char* what;
        const char* text;
        std::array<int, 5> expected;
    };
    const Case cases[] = {
        {"five lines", "1\n0\n1\n0\n1\n", {1, 0, 1, 0, 1}},
        {"six lines: only five count", "1\n1\n1\n1\n1\n0\n", {1, 1, 1, 1, 1}},
        {"a missing line keeps the last entry", "1\n0\n1\n0\n", {1, 0, 1, 0, 7}},
        {"a non-number reads as 0 and ends the reading", "1\n1\nx\n1\n1\n", {1, 1, 0, 7, 7}},
        {"an empty file is not recreated", "", {7, 7, 7, 7, 7}},
        {"any whitespace separates", "  1 0\t1\r\n\n0 1", {1, 0, 1, 0, 1}},
        {"negative and odd values pass through", "-3\n2\n", {-3, 2, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("character.txt"), c.text);
        int tracks[5] = {7, 7, 7, 7, 7};
        readUnlockList(kTracksListFile, tracks);
        EXPECT_EQ(toArray(tracks), c.expected);
        EXPECT_EQ(readFile(dir.file("character.txt")), c.text);  // reading never rewrites
    }
}

TEST_F(UnlockFiles, SavingWritesOneEntryPerLineAndReadsBack) {
    const int vehicles[5] = {1, 0, 1, 0, -1};
    saveUnlockList(kCarsListFile, vehicles);
    EXPECT_EQ(readFile(dir.file("vehicles.txt")), "1\n0\n1\n0\n-1\n");
    int back[5] = {};
    readUnlockList(kCarsListFile, back);
    EXPECT_EQ(toArray(back), toArray(vehicles));
    EXPECT_FALSE(fs::exists(dir.file("vehicles.txt.tmp")));
}

TEST_F(UnlockFiles, ThatCannotBeOpenedLeaveTheListAlone) {
    iotest::Warnings warnings;
    fs::create_directory(dir.file("vehicles.txt"));
    int vehicles[5] = {1, 1, 0, 0, 1};
    readUnlockList(kCarsListFile, vehicles);
    EXPECT_EQ(toArray(vehicles), (std::array<int, 5>{1, 1, 0, 0, 1}));
    saveUnlockList(kCarsListFile, vehicles);
    EXPECT_TRUE(fs::is_directory(dir.file("vehicles.txt")));
    EXPECT_FALSE(fs::exists(dir.file("vehicles.txt.tmp")));
}

TEST_F(UnlockFiles, StoreLoadWritesTheKeyBackOnFirstLaunch) {
    EXPECT_EQ(loadStoreKey("Distance"), 0);
    EXPECT_EQ(eng::Store({dir.file("store.txt")}).get("Distance", -1), 0);
    saveStoreKey("HIGHSCORE", 9);
    EXPECT_EQ(loadStoreKey("HIGHSCORE"), 9);
    EXPECT_EQ(eng::Store({dir.file("store.txt")}).get("HIGHSCORE"), 9);
}

// The plain native binary: no VM, every request is dropped without a word, yet
// each is traced and the interstitial's four lines come in their order.
TEST(ServicesWithoutJava, RequestsAreTracedAndDropped) {
    ScratchDir dir;
    iotest::Warnings warnings;
    const std::string tracePath = dir.file("trace.jsonl");
    ASSERT_TRUE(eng::trace::open(tracePath));
    ThirdPartyInterface::showInterstitial();
    ThirdPartyInterface::reportHighScore(-12);
    ThirdPartyInterface::showGameCenterInterface();
    ThirdPartyInterface::rate();
    ThirdPartyInterface::showMoreApps();
    ThirdPartyInterface::cacheInterstitial();
    ThirdPartyInterface::cacheMoreApps();
    ThirdPartyInterface::showBannerAd();
    ThirdPartyInterface::hideBannerAd();
    ThirdPartyInterface::sendTweet("12");
    ThirdPartyInterface::flurryLogEvent("Level 1");
    eng::trace::close();

    std::string expected;
    auto line = [&](const std::string& body) { expected += R"({"frame":0,)" + body + "}\n"; };
    auto service = [&](const char* name, const std::string& args) {
        line(std::string(R"("event":"service","name":")") + name + R"(","args":")" + args + "\"");
    };
    line(R"("event":"log","line":"yaar")");
    line(R"("event":"log","line":"yaar2.5")");
    service("showCBInterstitial", "");
    line(R"("event":"log","line":"yaar4")");
    line(R"("event":"log","line":"yaar2")");
    service("submitScore", std::string(ThirdPartyInterface::leaderboardId()) + ",-12");
    for (const char* name : {"showLeaderboards", "rateNow", "showCBMoreApps", "cacheCBInterstitial",
                             "cacheCBMoreApps", "showAd", "hideAd"}) {
        service(name, "");
    }
    EXPECT_EQ(readFile(tracePath), expected);
    EXPECT_TRUE(warnings.lines().empty());
    EXPECT_EQ(std::string(ThirdPartyInterface::leaderboardId()).size(), 18u);
}
