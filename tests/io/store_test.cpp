// The key-value store and the writable directory: round trips, the file on
// disk, damaged files kept aside, and writes that fail without losing the old
// file.
#include "engine/files.h"
#include "engine/store.h"
#include "io_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using iotest::readFile;
using iotest::ScratchDir;
using iotest::Warnings;
using iotest::writeFile;

// The extremes of int must survive the trip through text, and a key that was never set must still
// give the caller's default after a reopen.
TEST(Store, KeysSurviveAReopenAndMissingKeysReadTheDefault) {
    ScratchDir dir;
    Warnings warnings;
    const std::string path = dir.file("store.txt");
    {
        // The inner block ends this store before the next one opens the path, so the values
        // checked below can only come from the disk.
        eng::Store store({path});
        EXPECT_EQ(store.get("Distance"), 0);  // first launch: no file, no warning
        EXPECT_EQ(store.get("Distance", 7), 7);
        store.set("Distance", 12);
        store.set("HIGHSCORE", INT_MIN);
        store.set("CarChoose", INT_MAX);
        EXPECT_TRUE(store.flush());
    }
    eng::Store reopened({path});
    EXPECT_EQ(reopened.get("Distance"), 12);
    EXPECT_EQ(reopened.get("HIGHSCORE"), INT_MIN);
    EXPECT_EQ(reopened.get("CarChoose"), INT_MAX);
    EXPECT_EQ(reopened.get("TrackChoose", -1), -1);
    EXPECT_TRUE(warnings.lines().empty());
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// HIGHSCORE is set first but Distance is written first, so the order on disk doesn't depend on the
// order of the calls. The exact text is pinned here, header and checksum included: a change of
// format would make stores already on disk count as damaged.
TEST(Store, FileHoldsSortedKeysAndAChecksum) {
    ScratchDir dir;
    eng::Store store({dir.file("store.txt")});
    store.set("HIGHSCORE", 3);
    store.set("Distance", 12);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readFile(dir.file("store.txt")), "laptap-store 1\nDistance 12\nHIGHSCORE 3\ncrc32 be2addbb\n");
}

TEST(Store, WritesAndFlushesAreTraced) {
    ScratchDir dir;
    const std::string tracePath = dir.file("trace.jsonl");
    ASSERT_TRUE(eng::trace::open(tracePath));
    {
        eng::Store store({dir.file("store.txt")});
        store.set("Distance", 5);
        store.flush();
    }
    // The trace is closed before it is read, so that buffered lines are on disk.
    eng::trace::close();
    std::string trace = readFile(tracePath);
    EXPECT_NE(trace.find(R"("event":"store_write","key":"Distance","value":5)"), std::string::npos) << trace;
    EXPECT_NE(trace.find(R"("event":"file_written","path":")" + dir.file("store.txt") + R"(","ok":true)"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find(R"("event":"store_flush","ok":true)"), std::string::npos) << trace;
}

// A bad store file gives the defaults, one warning naming it, and is kept
// aside byte for byte; the next flush writes a good file in its place.
TEST(Store, DamagedFileGivesDefaultsAndIsKeptAside) {
    // The checksum covers all the text before its own line, newlines included.
    const std::string good = "laptap-store 1\nDistance 12\nHIGHSCORE 3\ncrc32 be2addbb\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // The flipped digit leaves a well-formed file that only the checksum can reject. The mid-line
    // cut drops the last four characters, so the sum ends at "be2ad". The oversized file is 3 MiB
    // of digits.
    const Case cases[] = {
        {"a flipped digit", "laptap-store 1\nDistance 13\nHIGHSCORE 3\ncrc32 be2addbb\n"},
        {"cut off mid-line", good.substr(0, good.size() - 4)},
        {"cut off after a key", "laptap-store 1\nDistance 12\n"},
        {"empty", ""},
        {"another format", "Distance=12\n"},
        {"zero bytes from a lost write", std::string(40, '\0')},
        {"far too big to be a store", std::string(3 << 20, '7')},
        {"a key twice",
         [] {
             // The checksum is computed to match, so the file can be refused only for its repeated
             // key.
             std::string body = "laptap-store 1\nDistance 1\nDistance 2\n";
             char sum[16];
             std::snprintf(sum, sizeof sum, "%08x", eng::crc32(body));
             return body + "crc32 " + sum + "\n";
         }()},
        {"a value out of range",
         [] {
             // The value is above the int maximum of 2147483647, while the checksum is right, so
             // the range check has to refuse it.
             std::string body = "laptap-store 1\nDistance 99999999999\n";
             char sum[16];
             std::snprintf(sum, sizeof sum, "%08x", eng::crc32(body));
             return body + "crc32 " + sum + "\n";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps the ".damaged" name free; in a shared one, later
        // copies would get numbered names.
        ScratchDir dir;
        Warnings warnings;
        const std::string path = dir.file("store.txt");
        writeFile(path, c.text);
        eng::Store store({path});
        EXPECT_EQ(store.get("Distance"), 0);
        // In the flipped-digit case the HIGHSCORE line is intact, yet it reads 0 too: a damaged
        // file is refused as a whole, not line by line.
        EXPECT_EQ(store.get("HIGHSCORE"), 0);
        // Two reads give one warning. This is an ASSERT because the next line indexes the list.
        ASSERT_EQ(warnings.lines().size(), 1u);
        EXPECT_NE(warnings.lines()[0].find(path), std::string::npos) << warnings.lines()[0];
        EXPECT_EQ(readFile(path + ".damaged"), c.text);

        store.set("Distance", 4);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(eng::Store({path}).get("Distance"), 4);
        EXPECT_EQ(readFile(path + ".damaged"), c.text);
    }
}

// A damaged file never replaces one kept before it; of thirty launches that
// each found a damaged store, the three newest copies stay, and each warning
// says so.
TEST(Store, DamagedFilesKeepTheThreeNewest) {
    ScratchDir dir;
    Warnings warnings;
    const std::string path = dir.file("store.txt");
    writeFile(path, "first damage");
    eng::Store({path}).get("Distance");
    writeFile(path, "second damage");
    eng::Store({path}).get("Distance");
    EXPECT_EQ(readFile(path + ".damaged"), "first damage");
    EXPECT_EQ(readFile(path + ".damaged-2"), "second damage");
    for (int launch = 3; launch <= 30; ++launch) {
        writeFile(path, "damage " + std::to_string(launch));
        eng::Store({path}).get("Distance");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"store.txt.damaged-28", "store.txt.damaged-29", "store.txt.damaged-30"}));
    EXPECT_EQ(readFile(path + ".damaged-30"), "damage 30");
    ASSERT_EQ(warnings.lines().size(), 30u);
    EXPECT_NE(warnings.lines().back().find("kept as " + path + ".damaged-30 (the 3 newest damaged copies are kept"),
              std::string::npos)
        << warnings.lines().back();
}

// A store the game cannot read is not damaged: its coins are still the
// player's, so it gives the defaults and one warning, and nothing is written
// over it (or set aside) for the rest of the run.
TEST(Store, FileThatCannotBeReadIsLeftAloneAllRun) {
    // The content is valid, so the defaults below can come only from the failure to read it.
    const std::string good = "laptap-store 1\nDistance 120\ncrc32 60083a85\n";
    for (iotest::Planted kind : iotest::kAllPlanted) {
        SCOPED_TRACE(iotest::describe(kind));
        ScratchDir dir;
        const std::string path = dir.file("store.txt");
        iotest::plant(kind, path, good);
        iotest::asPlayer(dir.path(), [&] {
            Warnings warnings;
            eng::Store store({path});
            EXPECT_EQ(store.get("Distance"), 0);
            store.set("Distance", 3);
            EXPECT_FALSE(store.flush());
            // The second refusal must add no further warning, or every later flush would repeat
            // it.
            EXPECT_FALSE(store.flush());
            EXPECT_EQ(store.get("Distance"), 3);  // play goes on in memory
            ASSERT_EQ(warnings.lines().size(), 1u);
            EXPECT_NE(warnings.lines()[0].find(path + " cannot be read"), std::string::npos) << warnings.lines()[0];
        });
        EXPECT_TRUE(iotest::stillPlanted(kind, path, good));
        // Setting the file aside would hide a good store from later launches.
        EXPECT_FALSE(fs::exists(path + ".damaged"));
    }
}

// A write that fails (here the disk is full) keeps the old file, says so,
// leaves no temporary file, and the next flush tries again.
TEST(Store, FailedWriteKeepsTheOldFileAndRetriesOnTheNextFlush) {
    ScratchDir dir;
    Warnings warnings;
    const std::string path = dir.file("store.txt");
    eng::Store store({path});
    store.set("Distance", 1);
    ASSERT_TRUE(store.flush());
    const std::string before = readFile(path);

    store.set("Distance", 2);
    {
        // The size limit ends with this block, so the last flush in the test can write again.
        iotest::FileSizeLimit full(8);
        EXPECT_FALSE(store.flush());
    }
    EXPECT_EQ(readFile(path), before);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_NE(warnings.lines()[0].find(path), std::string::npos);
    EXPECT_NE(warnings.lines()[0].find("old file is kept"), std::string::npos) << warnings.lines()[0];
    // One entry means that only store.txt is left. Counting catches a leftover temporary file
    // under any name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(store.flush());  // nothing was set since, yet the 2 must land
    EXPECT_EQ(eng::Store({path}).get("Distance"), 2);
}

// Another writer's flush (another copy of the game, a tab) reaches this store
// at its next reload; what this one set since its last flush is kept, and a
// store file that is damaged or gone meanwhile is no reason to forget.
TEST(Store, ReloadTakesUpAnotherWritersFlushAndKeepsWhatIsUnsaved) {
    ScratchDir dir;
    Warnings warnings;
    const std::string path = dir.file("store.txt");
    eng::Store other({path}), store({path});
    other.set("Distance", 5);
    other.set("CarChoose", 1);
    ASSERT_TRUE(other.flush());
    EXPECT_EQ(store.get("Distance"), 5);

    other.set("Distance", 6);
    other.erase("CarChoose");
    ASSERT_TRUE(other.flush());
    EXPECT_EQ(store.get("Distance"), 5);  // memory until it reloads
    store.set("HIGHSCORE", 9);
    store.reload();
    EXPECT_EQ(store.get("Distance"), 6);
    EXPECT_EQ(store.get("CarChoose", -1), -1);
    EXPECT_EQ(store.get("HIGHSCORE"), 9);
    ASSERT_TRUE(store.flush());
    eng::Store next({path});
    EXPECT_EQ(next.get("Distance"), 6);
    EXPECT_EQ(next.get("HIGHSCORE"), 9);
    EXPECT_EQ(next.get("CarChoose", -1), -1);

    writeFile(path, "laptap-store 1\nDistance 999\n");  // damaged: no checksum
    store.reload();
    EXPECT_EQ(store.get("Distance"), 6);
    fs::remove(path);
    store.set("TrackChoose", 2);
    store.reload();  // the saves were deleted: only what is unsaved stays
    EXPECT_EQ(store.get("Distance", -1), -1);
    EXPECT_EQ(store.get("TrackChoose"), 2);
    EXPECT_TRUE(warnings.lines().empty());
}

TEST(WritableDir, ComesFromTheHostThenXdgThenHome) {
    ScratchDir dir;
    const std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        const char* what;
        std::string chosen, xdg, home, expected;
    };
    const std::string d = dir.path();
    const Case cases[] = {
        {"--data-dir, created with its parents", d + "/a/b", d + "/xdg", d, d + "/a/b/"},
        {"--data-dir with a trailing slash", d + "/c/", "", d, d + "/c/"},
        {"XDG_DATA_HOME", "", d + "/xdg", d + "/home", d + "/xdg/laptap/"},
        {"a relative XDG_DATA_HOME is ignored", "", "relative", d + "/home", d + "/home/.local/share/laptap/"},
        {"HOME", "", "", d + "/home", d + "/home/.local/share/laptap/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdg.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        }
        ::setenv("HOME", c.home.c_str(), 1);
        eng::setWritableDir(c.chosen);
        EXPECT_EQ(eng::writableDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // Neither set: the current folder's laptap-data/, and one line says where.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    const fs::path before = fs::current_path();
    fs::current_path(d);
    {
        Warnings warnings;
        eng::setWritableDir("");
        EXPECT_EQ(eng::writableDir(), d + "/laptap-data/");
        EXPECT_EQ(warnings.lines(),
                  std::vector<std::string>{"FILES: neither XDG_DATA_HOME nor HOME is set; the saves go to " + d +
                                           "/laptap-data/"});
    }
    fs::current_path(before);
    oldXdg.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    ::setenv("HOME", oldHome.c_str(), 1);
    eng::setWritableDir("");
}

TEST(WritableDir, ThatCannotBeCreatedIsReportedOnce) {
    ScratchDir dir;
    Warnings warnings;
    // A plain file can't contain a folder, so the creation fails even for a user with full rights.
    writeFile(dir.file("plain-file"), "x");
    eng::setWritableDir(dir.file("plain-file") + "/laptap");
    EXPECT_EQ(eng::writableDir(), dir.file("plain-file") + "/laptap/");
    // Asking again must not repeat the warning; the write below fails by itself and adds the
    // second one.
    eng::writableDir();
    EXPECT_EQ(warnings.lines().size(), 1u);
    EXPECT_FALSE(eng::writeFileDurably(eng::writableDir() + "store.txt", "x"));
    EXPECT_EQ(warnings.lines().size(), 2u);
    eng::setWritableDir("");
}
