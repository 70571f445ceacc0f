// Small helpers shared by the save-data tests: a scratch directory, whole-file
// reads and writes, collected warnings, things planted where a save file
// belongs, and running a case as a player without root's powers.
#pragma once

#include "app/entry.h"
#include "engine/log.h"
#include "engine/product.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace iotest {

// The save files are the game's: read and written under its name.
inline const bool kGameNamed = (eng::setProductName(kProductName), true);

// A fresh directory under the system temp dir, removed again at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "laptap-io-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Collects engine warnings for the life of the object.
class Warnings {
public:
    Warnings() {
        lines().clear();
        eng::trace::setWarningSink([](const std::string& line) { lines().push_back(line); });
    }
    ~Warnings() { eng::trace::setWarningSink(nullptr); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    static std::vector<std::string>& lines() {
        static std::vector<std::string> collected;
        return collected;
    }
};

// Writes longer than `bytes` fail while it lives, as on a full disk, even
// for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit small = before_;
        small.rlim_cur = bytes;
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
};

// What can stand where a save file belongs and must be left alone.
enum class Planted { Folder, Fifo, Link, NoPermission };
inline const char* describe(Planted p) {
    switch (p) {
    case Planted::Folder: return "a folder";
    case Planted::Fifo: return "a FIFO";
    case Planted::Link: return "a symbolic link";
    case Planted::NoPermission: return "a file of mode 000";
    }
    return "";
}
inline const Planted kAllPlanted[] = {Planted::Folder, Planted::Fifo, Planted::Link, Planted::NoPermission};

// Puts `kind` at `path`: a link points at "<path>.target" holding `content`,
// a mode-000 file holds `content` itself.
inline void plant(Planted kind, const std::string& path, const std::string& content) {
    switch (kind) {
    case Planted::Folder: std::filesystem::create_directory(path); break;
    case Planted::Fifo: ::mkfifo(path.c_str(), 0644); break;
    case Planted::Link:
        writeFile(path + ".target", content);
        std::filesystem::create_symlink(path + ".target", path);
        break;
    case Planted::NoPermission:
        writeFile(path, content);
        ::chmod(path.c_str(), 0);
        break;
    }
}

// True when `path` still is what plant() put there, with its content.
inline ::testing::AssertionResult stillPlanted(Planted kind, const std::string& path, const std::string& content) {
    namespace fs = std::filesystem;
    fs::file_status st = fs::symlink_status(path);
    bool same = false;
    switch (kind) {
    case Planted::Folder: same = fs::is_directory(st) && fs::is_empty(path); break;
    case Planted::Fifo: same = fs::is_fifo(st); break;
    case Planted::Link: same = fs::is_symlink(st) && readFile(path + ".target") == content; break;
    case Planted::NoPermission: same = fs::is_regular_file(st) && readFile(path) == content; break;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " is no longer " << describe(kind) << " as planted";
}

// Runs `body` as a user without root's powers, who cannot open a file of mode
// 000: as the user "nobody" in a child process when the tests run as root
// (the folder `dir` and all in it are handed to it), directly otherwise. Failures inside
// fail the calling test.
inline void asPlayer(const std::string& dir, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    std::fflush(stdout);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            std::fprintf(stderr, "cannot become the user nobody\n");
            ::_exit(3);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged case died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged case failed (its messages are above)";
}

}  // namespace iotest
