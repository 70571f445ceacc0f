// Durable writes and save-file reads against what can stand in a data folder:
// planted links, FIFOs, folders and files the player may not open, leftovers
// of killed writers, and a second game process writing the same file.
#include "engine/files.h"
#include "io_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using iotest::Planted;
using iotest::readFile;
using iotest::ScratchDir;
using iotest::Warnings;
using iotest::writeFile;

namespace {

// Names in `dir` other than the ones listed.
std::vector<std::string> othersIn(const std::string& dir, std::initializer_list<std::string> known) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
}

}  // namespace

TEST(DurableWrite, NeverWritesThroughAPlantedTemporaryName) {
    ScratchDir dir;
    const std::string path = dir.file("store.txt");
    const std::string outside = dir.file("outside.txt");
    writeFile(outside, "precious");
    // The old fixed name and the first names this process would pick.
    fs::create_symlink(outside, path + ".tmp");
    for (int n = 0; n < 10; ++n)
        fs::create_symlink(outside, path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    EXPECT_TRUE(eng::writeFileDurably(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
}

// Whatever stands where the file should be and is not a plain file the game
// may open is refused at once, by the reader and by the writer, and stays.
TEST(SaveFiles, WhatIsNotAPlainFileIsRefusedAndLeftAlone) {
    const char* kinds[] = {"folder", "FIFO", "symbolic link", "Permission denied"};
    for (Planted kind : iotest::kAllPlanted) {
        SCOPED_TRACE(iotest::describe(kind));
        ScratchDir dir;
        const std::string path = dir.file("vehicles.txt");
        iotest::plant(kind, path, "1\n1\n1\n1\n1\n");
        iotest::asPlayer(dir.path(), [&] {
            Warnings warnings;
            eng::SaveFileRead read = eng::readSaveFile(path, 1024);  // a FIFO must not block it
            EXPECT_EQ(read.status, eng::SaveFileRead::Status::Refused);
            EXPECT_NE(read.fault.find(kinds[int(kind)]), std::string::npos) << read.fault;
            EXPECT_TRUE(read.content.empty());

            EXPECT_FALSE(eng::writeFileDurably(path, "1\n0\n0\n0\n0\n"));
            ASSERT_EQ(warnings.lines().size(), 1u);
            EXPECT_NE(warnings.lines()[0].find(path), std::string::npos) << warnings.lines()[0];
            EXPECT_NE(warnings.lines()[0].find(kinds[int(kind)]), std::string::npos) << warnings.lines()[0];
        });
        EXPECT_TRUE(iotest::stillPlanted(kind, path, "1\n1\n1\n1\n1\n"));
        EXPECT_EQ(othersIn(dir.path(), {"vehicles.txt", "vehicles.txt.target"}), std::vector<std::string>{});
    }
}

TEST(SaveFiles, MissingTooLargeAndReadWholeAreToldApart) {
    ScratchDir dir;
    EXPECT_EQ(eng::readSaveFile(dir.file("none"), 10).status, eng::SaveFileRead::Status::Missing);
    writeFile(dir.file("big"), std::string(11, 'x'));
    EXPECT_EQ(eng::readSaveFile(dir.file("big"), 10).status, eng::SaveFileRead::Status::TooLarge);
    writeFile(dir.file("fits"), std::string(10, 'x'));
    eng::SaveFileRead fits = eng::readSaveFile(dir.file("fits"), 10);
    EXPECT_EQ(fits.status, eng::SaveFileRead::Status::Read);
    EXPECT_EQ(fits.content, std::string(10, 'x'));
}

TEST(DurableWrite, KeepsThePermissionsAndRemovesTheLeftoversOfDeadWriters) {
    ScratchDir dir;
    const std::string path = dir.file("store.txt");
    writeFile(path, "old");
    ::chmod(path.c_str(), 0600);
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = path + ".tmp-" + std::to_string(gone) + "-3";
    const std::string alive = path + ".tmp-" + std::to_string(::getppid()) + "-0";  // our parent runs on
    const std::string other = "character.txt.tmp-" + std::to_string(gone) + "-0";     // another file's
    writeFile(dead, "half");
    writeFile(alive, "half");
    writeFile(dir.file(other), "half");

    ASSERT_TRUE(eng::writeFileDurably(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(dir.file(other)));
}

// Two processes saving the same file at once: every write lands whole, and
// no write fails because the other one took its temporary file.
TEST(DurableWrite, TwoProcessesWritingOneFileNeverTearIt) {
    ScratchDir dir;
    const std::string path = dir.file("store.txt");
    const std::string contents[2] = {std::string(64 * 1024, 'a'), std::string(48 * 1024, 'b')};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] != 0) continue;
        int bad = 0;
        for (int round = 0; round < 60; ++round) {
            if (!eng::writeFileDurably(path, contents[i])) ++bad;
            std::string now = readFile(path);
            if (now != contents[0] && now != contents[1]) ++bad;
        }
        ::_exit(bad == 0 ? 0 : 1);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed or the file was torn";
    }
    EXPECT_EQ(othersIn(dir.path(), {"store.txt"}), std::vector<std::string>{});
}
