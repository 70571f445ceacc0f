#include "fuzz.h"

#include "engine/log.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::string dir;
    Scratch() {
        dir = (fs::temp_directory_path() / ("laptap-fuzz-" + std::to_string(getpid()))).string() + "/";
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// The loaders' warnings are the expected answer to most inputs: kept off the
// terminal, where millions of them would only slow the run down.
void discard(const std::string&) {}
const bool kQuiet = (eng::trace::setWarningSink(discard), true);

}  // namespace

const std::string& scratchDir() { return scratch().dir; }

void clearScratch() {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(scratchDir(), ec)) fs::remove_all(e.path(), ec);
}

void writeScratchFile(const std::string& name, std::string_view bytes) {
    std::ofstream(scratchDir() + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace fuzz
