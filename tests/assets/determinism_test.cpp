// The generator is deterministic and stays inside its budget: two runs into
// two fresh folders write the same files with the same bytes, and the build's
// asset folder stays under 8 MB. The run time and the biggest files are reported
// (as test properties and on stdout), not asserted.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the generator
// runs with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 8 * 1024 * 1024 = 8,388,608 bytes.
constexpr uintmax_t kBudgetBytes = 8u * 1024 * 1024;

struct Generated {
    fs::path dir;
    double seconds = 0;
    // Stays -1 if the generator could not be started or waited for, or was ended by a signal, so a
    // test for 0 catches these cases too.
    int exitCode = -1;
};

// Runs the generator once and waits for it. The tag keeps the two runs of one test apart, and the
// process id keeps test processes running side by side apart.
Generated generate(const std::string& tag) {
    Generated g;
    g.dir = fs::temp_directory_path() / ("laptap-assetgen-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(g.dir);
    // argv needs writable char pointers, so both texts are held in local strings that outlive the
    // spawn.
    std::string gen = LAPTAP_ASSETGEN, out = g.dir.string();
    char* argv[] = {gen.data(), out.data(), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // Each step runs only if the one before succeeded: posix_spawn returns 0, waitpid returns the
    // child's id, and the status must show a normal exit before its code is read.
    if (posix_spawn(&pid, gen.c_str(), nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status))
        g.exitCode = WEXITSTATUS(status);
    g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return g;
}

// Relative name -> bytes of every file under `dir`.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        // Names are relative with forward slashes, so files from two different root folders can be
        // matched by key.
        files[fs::relative(e.path(), dir).generic_string()] = {std::istreambuf_iterator<char>(f), {}};
    }
    return files;
}

TEST(Generator, TwoRunsWriteTheSameBytes) {
    const Generated first = generate("first"), second = generate("second");
    // Both exit codes are checked before the folders are read, because iterating over a folder
    // that does not exist throws.
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_EQ(second.exitCode, 0);
    std::printf("assetgen: %.2f s and %.2f s\n", first.seconds, second.seconds);
    RecordProperty("first_run_seconds", std::to_string(first.seconds));
    RecordProperty("second_run_seconds", std::to_string(second.seconds));
    const auto a = contents(first.dir), b = contents(second.dir);
    // Two empty folders would compare as equal, so at least 51 files are required first.
    ASSERT_GT(a.size(), 50u) << "the generator wrote almost nothing";
    // This loop finds files that differ or are missing from the second run; the loop after it
    // finds those only the second run wrote. ADD_FAILURE does not stop the test, so one run
    // reports every mismatch.
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end()) {
            ADD_FAILURE() << name << " is written by the first run only";
            continue;
        }
        if (it->second == bytes) continue;
        // Counts the equal leading bytes: "abcd" against "abXd" gives 2. If one file is the start
        // of the other, it ends at the shorter length.
        size_t at = 0;
        while (at < std::min(bytes.size(), it->second.size()) && bytes[at] == it->second[at]) ++at;
        ADD_FAILURE() << name << " differs between runs (" << bytes.size() << " and " << it->second.size()
                      << " bytes, first difference at byte " << at << ")";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) ADD_FAILURE() << name << " is written by the second run only";
    fs::remove_all(first.dir);
    fs::remove_all(second.dir);
}

// Measures the folder the build has already filled; it does not run the generator.
TEST(Generator, OutputStaysUnderTheSizeBudget) {
    const fs::path dir = LAPTAP_ASSET_DIR;
    std::vector<std::pair<uintmax_t, std::string>> sizes;
    uintmax_t total = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        // The build's stamp is not an asset.
        if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
        // The size comes first in the pair so that sorting orders by size, and by name only
        // between equal sizes.
        sizes.push_back({e.file_size(), fs::relative(e.path(), dir).generic_string()});
        total += e.file_size();
    }
    // Sorting through reverse iterators puts the largest first.
    std::sort(sizes.rbegin(), sizes.rend());
    std::printf("assets: %zu files, %.2f MB in all; the biggest:\n", sizes.size(), total / 1048576.0);
    for (size_t i = 0; i < std::min<size_t>(5, sizes.size()); ++i)
        std::printf("  %9ju  %s\n", sizes[i].first, sizes[i].second.c_str());
    RecordProperty("total_bytes", std::to_string(total));
    // The limit itself is excluded: a total of exactly 8,388,608 bytes fails.
    EXPECT_LT(total, kBudgetBytes) << "the assets together must stay under 8 MB";
}

}  // namespace
