// The unlock files and the store loads, through the functions the garage and
// the track selection call, and the services facade with no Java VM.
#include "app/save_data.h"
#include "engine/files.h"
#include "engine/store.h"
#include "io_test_util.h"
#include "services/ThirdPartyInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sys/stat.h>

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary file
}

namespace {

// The store file of `dir`, as the next launch reads it.
int stored(const ScratchDir& dir, const char* key, int fallback = -1) {
    return eng::Store({dir.file("store.txt")}).get(key, fallback);
}

void seedStore(const ScratchDir& dir, std::initializer_list<std::pair<const char*, int>> keys) {
    eng::Store store({dir.file("store.txt")});
    for (auto& [key, value] : keys) store.set(key, value);
    ASSERT_TRUE(store.flush());
}

}  // namespace

// A file of five owned cars that the game cannot read is never replaced by
// the first-run content or by a purchase: the list stays, one warning says so,
// and nothing can be bought into it (so no coins are taken).
TEST_F(UnlockFiles, ThatCannotBeReadAreNeverReplaced) {
    for (iotest::Planted kind : iotest::kAllPlanted) {
        SCOPED_TRACE(iotest::describe(kind));
        ScratchDir round;
        eng::setWritableDir(round.path());
        const std::string path = round.file("vehicles.txt");
        iotest::plant(kind, path, "1\n1\n1\n1\n1\n");
        seedStore(round, {{"Distance", 500}});
        const std::string storeBefore = readFile(round.file("store.txt"));
        iotest::asPlayer(round.path(), [&] {
            iotest::Warnings warnings;
            int vehicles[5] = {1, 0, 1, 0, 0};
            readUnlockList(kCarsListFile, vehicles);
            readUnlockList(kCarsListFile, vehicles);  // the next carousel step
            EXPECT_EQ(toArray(vehicles), (std::array<int, 5>{1, 0, 1, 0, 0}));
            EXPECT_FALSE(saveUnlockList(kCarsListFile, vehicles));
            int bank = 0;
            EXPECT_FALSE(buyUnlock(kCarsListFile, vehicles, 1, 50, bank));
            EXPECT_EQ(bank, 500);
            EXPECT_EQ(toArray(vehicles), (std::array<int, 5>{1, 0, 1, 0, 0}));
            ASSERT_EQ(warnings.lines().size(), 1u);
            EXPECT_NE(warnings.lines()[0].find(path + " cannot be read"), std::string::npos) << warnings.lines()[0];
        });
        EXPECT_TRUE(iotest::stillPlanted(kind, path, "1\n1\n1\n1\n1\n"));
        EXPECT_EQ(readFile(round.file("store.txt")), storeBefore);
    }
}

TEST_F(UnlockFiles, StoreLoadWritesTheKeyBackOnFirstLaunch) {
    EXPECT_EQ(loadStoreKey("Distance"), 0);
    EXPECT_EQ(eng::Store({dir.file("store.txt")}).get("Distance", -1), 0);
    saveStoreKey("HIGHSCORE", 9);
    EXPECT_EQ(loadStoreKey("HIGHSCORE"), 9);
    EXPECT_EQ(eng::Store({dir.file("store.txt")}).get("HIGHSCORE"), 9);
}

// Enough coins buy the entry; the file keeps its other entries as they are on
// disk, and the list in memory follows the file.
TEST_F(UnlockFiles, APurchaseSavesTheFlagAndThePrice) {
    struct Case {
        const char* file;
        const char* before;
        int index, price, bank;
        bool bought;
        const char* after;
    };
    const Case cases[] = {
        {kCarsListFile, "1\n0\n0\n0\n0\n", 1, 50, 49, false, "1\n0\n0\n0\n0\n"},
        {kCarsListFile, "1\n0\n0\n0\n0\n", 1, 50, 50, true, "1\n1\n0\n0\n0\n"},
        {kTracksListFile, "1\n0\n1\n0\n0\n", 3, 250, 300, true, "1\n0\n1\n1\n0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " entry " + std::to_string(c.index) + " with " + std::to_string(c.bank));
        ScratchDir round;
        eng::setWritableDir(round.path());
        writeFile(round.file(c.file), c.before);
        seedStore(round, {{"Distance", c.bank}});
        int list[5] = {1, 0, 0, 0, 0};
        int bank = c.bank;
        EXPECT_EQ(buyUnlock(c.file, list, c.index, c.price, bank), c.bought);
        const int left = c.bought ? c.bank - c.price : c.bank;
        EXPECT_EQ(bank, left);
        EXPECT_EQ(readFile(round.file(c.file)), c.after);
        EXPECT_EQ(list[c.index], c.bought ? 1 : 0);
        EXPECT_EQ(stored(round, "Distance"), left);
        EXPECT_EQ(stored(round, (std::string("purchase.") + c.file + "." + std::to_string(c.index)).c_str()), -1);
    }
}

// Another copy of the game on the same saves (one started before this one
// took the folder, or a second tab in a browser) spends and wins coins
// meanwhile: each change here is made against the bank as stored at that
// moment, so the coins and cars together are never worth more than the player
// had and won.
TEST_F(UnlockFiles, TheBankChangesAgainstItsStoredValue) {
    constexpr int kPrices[5] = {0, 50, 100, 250, 500};
    auto worth = [&](const ScratchDir& round) {
        int cars[5] = {};
        readUnlockList(kCarsListFile, cars);
        int w = stored(round, "Distance");
        for (int i = 1; i < 5; ++i) w += kPrices[i] * cars[i];
        return w;
    };
    struct Case {
        const char* what;
        int otherBank;          // the bank the other copy left
        const char* otherCars;  // and its vehicles.txt
        int won;                // this copy's race coins; -1: it buys car 2 instead
        int bankAfter;
    };
    const Case cases[] = {
        {"the other bought car 1, this one buys car 2", 950, "1\n1\n0\n0\n0\n", -1, 850},
        {"the other spent all but 60, this one is refused", 60, "1\n0\n0\n1\n0\n", -1, 60},
        {"the other bought car 1, this one's race won 7", 950, "1\n1\n0\n0\n0\n", 7, 957},
        {"the other won 30, this one selects", 1030, "1\n0\n0\n0\n0\n", 0, 1030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir round;
        eng::setWritableDir(round.path());
        writeFile(round.file(kCarsListFile), "1\n0\n0\n0\n0\n");
        seedStore(round, {{"Distance", 1000}});
        int total = loadStoreKey("Distance");
        int vehicles[5] = {};
        readUnlockList(kCarsListFile, vehicles);

        writeFile(round.file(kCarsListFile), c.otherCars);
        seedStore(round, {{"Distance", c.otherBank}});
        const int worthBefore = worth(round);

        if (c.won < 0) {
            EXPECT_EQ(buyUnlock(kCarsListFile, vehicles, 2, 100, total), c.bankAfter != c.otherBank);
        } else {
            total = saveBank(c.won);
        }
        EXPECT_EQ(total, c.bankAfter);
        EXPECT_EQ(stored(round, "Distance"), c.bankAfter);
        EXPECT_EQ(worth(round), worthBefore + std::max(c.won, 0));
    }
}

// A flag the game may not write (a read-only file, as a player sees it), or a
// store that cannot take the purchase (a full disk), takes no coins.
TEST_F(UnlockFiles, APurchaseThatCannotBeSavedTakesNothing) {
    writeFile(dir.file("vehicles.txt"), "1\n0\n0\n0\n0\n");
    seedStore(dir, {{"Distance", 100}});
    ::chmod(dir.file("vehicles.txt").c_str(), 0444);
    iotest::asPlayer(dir.path(), [&] {
        iotest::Warnings warnings;
        int vehicles[5] = {1, 0, 0, 0, 0};
        int bank = 100;
        EXPECT_FALSE(buyUnlock(kCarsListFile, vehicles, 2, 100, bank));
        EXPECT_EQ(bank, 100);
        EXPECT_EQ(vehicles[2], 0);
        ASSERT_EQ(warnings.lines().size(), 1u);
        EXPECT_NE(warnings.lines()[0].find("vehicles.txt"), std::string::npos) << warnings.lines()[0];
    });
    ::chmod(dir.file("vehicles.txt").c_str(), 0644);
    {
        iotest::FileSizeLimit full(8);
        int vehicles[5] = {1, 0, 0, 0, 0};
        int bank = 100;
        EXPECT_FALSE(buyUnlock(kCarsListFile, vehicles, 2, 100, bank));
        EXPECT_EQ(bank, 100);
    }
    EXPECT_EQ(readFile(dir.file("vehicles.txt")), "1\n0\n0\n0\n0\n");
    EXPECT_EQ(stored(dir, "Distance"), 100);
    EXPECT_EQ(stored(dir, "purchase.vehicles.txt.2"), -1);
}

// A purchase a kill cut short is ended by the next launch's first store load:
// kept if its flag reached the file, dropped otherwise.
TEST_F(UnlockFiles, AnInterruptedPurchaseIsEndedAtTheNextLoad) {
    struct Case {
        const char* what;
        const char* vehicles;  // nullptr: no file; "/": a folder
        int bank;
    };
    const Case cases[] = {
        {"the flag landed", "1\n0\n1\n0\n0\n", 20},
        {"the flag did not land", "1\n0\n0\n0\n0\n", 120},
        {"no unlock file yet", nullptr, 120},
        {"an unreadable unlock file", "/", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir round;
        eng::setWritableDir(round.path());
        if (c.vehicles && c.vehicles == std::string("/")) fs::create_directory(round.file("vehicles.txt"));
        else if (c.vehicles) writeFile(round.file("vehicles.txt"), c.vehicles);
        seedStore(round, {{"Distance", 120}, {"HIGHSCORE", 4}, {"purchase.vehicles.txt.2", 20}});
        iotest::Warnings quiet;
        EXPECT_EQ(loadStoreKey("Distance"), c.bank);
        EXPECT_EQ(stored(round, "Distance"), c.bank);
        EXPECT_EQ(stored(round, "HIGHSCORE"), 4);
        EXPECT_EQ(stored(round, "purchase.vehicles.txt.2"), -1);
    }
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
