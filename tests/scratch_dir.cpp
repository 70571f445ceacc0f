/*
 * Creates uniquely named scratch folders and records each in one process-wide list, whose
 * destructor deletes them at normal exit.
 */
#include "scratch_dir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace scratch {

namespace fs = std::filesystem;

namespace {

// Every folder a test process made, removed when the process ends.
class MadeDirs {
public:
    void add(const fs::path& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        dirs_.push_back(p);
    }
    ~MadeDirs() {
        const char* keep = std::getenv("LAPTAP_KEEP_TEST_DIRS");
        // Unset, empty or "0" means delete; another value, such as "1", keeps the folders.
        if (keep && *keep && std::string(keep) != "0") return;
        // With an error_code, filesystem errors do not throw; an exception leaving this destructor
        // would terminate the process.
        std::error_code ec;
        for (const fs::path& p : dirs_) fs::remove_all(p, ec);
    }

private:
    std::mutex mutex_;
    std::vector<fs::path> dirs_;
};

MadeDirs& madeDirs() {
    static MadeDirs dirs;
    return dirs;
}

}  // namespace

std::string freshDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    fs::path p = fs::temp_directory_path() /
                 ("laptap-test-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a folder kept from an earlier run may already have this name.
    fs::remove_all(p);
    fs::create_directories(p);
    madeDirs().add(p);
    return p.string();
}

}  // namespace scratch
