/*
 * Turns one launch of the game into plain data a test can assert on. runGame builds a shell
 * command, waits for it to end, and leaves script, trace and both output streams in one folder,
 * which the Run methods read later on demand. The folder therefore has to outlive the Run: those
 * from freshDir are registered and deleted only when the test process exits. The remaining helpers
 * are pure calculations that turn layout or world points into window pixels, sort script lines and
 * look up image pixels.
 */
#include "run_game.h"

#include "engine/assets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace testing_game {

namespace fs = std::filesystem;

namespace {

// Every folder a test process made, removed when the process ends.
// LAPTAP_KEEP_TEST_DIRS=1 keeps them for a look after a failure.
class MadeDirs {
public:
    void add(const fs::path& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        dirs_.push_back(p);
    }
    // Runs at process exit, since the one instance is a function-local static. Unset, empty or "0"
    // deletes the folders; any other value keeps them. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~MadeDirs() {
        const char* keep = std::getenv("LAPTAP_KEEP_TEST_DIRS");
        if (keep && *keep && std::string(keep) != "0") return;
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
    // The process id separates test binaries running at once, the counter separates calls within
    // one. A reused id could still find an old folder, hence the removal first.
    fs::path p = fs::temp_directory_path() /
                 ("laptap-test-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(p);
    fs::create_directories(p);
    madeDirs().add(p);
    return p.string();
}

namespace {

// A file that cannot be opened reads as an empty string, which state() turns into a null json and
// trace() into no events.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Inside single quotes the shell expands nothing, so only the quote itself needs care: a'b becomes
// 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

std::vector<nlohmann::json> Run::trace() const {
    std::vector<nlohmann::json> events;
    std::istringstream in(readFile(path("trace.jsonl")));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) events.push_back(nlohmann::json::parse(line));
    return events;
}

nlohmann::json Run::state(const std::string& file) const {
    std::string text = readFile(path(file));
    if (text.empty()) return nlohmann::json();
    return nlohmann::json::parse(text);
}

Run runGame(const std::vector<std::string>& args, const std::string& script, std::string dir) {
    Run run;
    if (dir.empty()) dir = freshDir("run");
    run.dir = dir;
    std::string cmd = shellQuote(LAPTAP_BIN);
    bool hasData = false;
    for (auto& a : args) {
        cmd += " " + shellQuote(a);
        if (a == "--data-dir") hasData = true;
    }
    if (!hasData) cmd += " --data-dir " + shellQuote(dir + "/data");
    if (!script.empty()) {
        std::string text = script;
        for (size_t at; (at = text.find("@/")) != std::string::npos;) text.replace(at, 2, dir + "/");
        // The temporary stream closes at the end of this statement, so the script is fully on disk
        // before the game starts.
        std::ofstream(dir + "/script.txt") << text;
        cmd += " --script " + shellQuote(dir + "/script.txt");
    }
    cmd += " --trace " + shellQuote(dir + "/trace.jsonl");
    cmd += " >" + shellQuote(dir + "/stdout.txt") + " 2>" + shellQuote(dir + "/stderr.txt");
    int status = std::system(cmd.c_str());
    // -1 stands for a command that did not exit normally, so a check for exit code 0 fails on it
    // too.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(dir + "/stdout.txt");
    run.err = readFile(dir + "/stderr.txt");
    return run;
}

Pixel Png::at(int x, int y) const {
    // Outside the image, or in the 0 x 0 one readPng returns on failure, the result is -1, which
    // no real channel can equal.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

Png readPng(const std::string& path) {
    Png png;
    std::string bytes = readFile(path);
    eng::ImageRgba img;
    std::string error;
    if (!eng::Assets::decodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), img, error)) return png;
    png.width = img.width;
    png.height = img.height;
    png.rgba = std::move(img.pixels);
    return png;
}

bool projectToWindow(const nlohmann::json& vp, double x, double y, double z, int width, int height, double& px,
                     double& py) {
    // The matrix is column-major, with the translation in m[12] to m[14]. The depth row is skipped
    // because only the window position is wanted; px and py stay untouched when the result is
    // false.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = vp[i].get<double>();
    double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (cw <= 0) return false;
    px = (cx / cw * 0.5 + 0.5) * width;
    py = (1 - (cy / cw * 0.5 + 0.5)) * height;
    return true;
}

View fittedView(int w, int h) {
    View v;
    v.width = w;
    // Fits the width first, then the height if that is too tall: 700 x 500 gives 700 x 394 at (0,
    // 53), while 1136 x 320 gives 568 x 320 at (284, 0).
    v.height = int(std::lround(w * 640.0 / 1136));
    if (v.height > h) {
        v.height = h;
        v.width = std::min(w, int(std::lround(h * 1136.0 / 640)));
    }
    v.x = (w - v.width) / 2;
    v.y = (h - v.height) / 2;
    return v;
}

std::string inFrameOrder(const std::string& script) {
    std::vector<std::pair<long long, std::string>> lines;
    std::istringstream in(script);
    // atoll reads the leading frame number and stops at the space; a line without one counts as
    // frame 0 and sorts to the front.
    for (std::string l; std::getline(in, l);) lines.emplace_back(std::atoll(l.c_str()), l);
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string out;
    for (auto& [f, l] : lines) out += l + "\n";
    return out;
}

std::pair<int, int> View::at(double lx, double ly) const {
    // Layout y grows upwards and window y downwards, so y is subtracted from the view's bottom
    // edge: in a 700 x 500 window (568, 320) lands on (350, 250).
    return {int(std::lround(x + lx * width / 1136)), int(std::lround(y + height - ly * height / 640))};
}

}  // namespace testing_game
