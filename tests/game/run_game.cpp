/*
 * Starts the game binary and turns what it leaves on disk into values a test can check. One path
 * builds a shell command and blocks until the game ends; the other spawns a process and returns at
 * once, so the caller polls its output file, signals it and waits for it. Both send stdout and
 * stderr to files, and readFile is the shared way back in, for text, traces, state dumps and
 * images. The remaining helpers convert between layout, world and window coordinates and sort
 * script lines.
 */
#include "run_game.h"

#include "app/entry.h"
#include "engine/assets.h"
#include "engine/product.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_game {

namespace fs = std::filesystem;

// Races and stores made in the test process read and write the game's saves,
// under its name.
const bool kGameNamed = (eng::setProductName(kProductName), true);

namespace {

// A file that cannot be opened reads as empty text, so callers treat missing and empty alike.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Inside single quotes the shell expands nothing, so just the quote itself needs care: it's
// becomes 'it'\''s', which closes, adds an escaped quote and reopens.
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
    // The parser throws on empty text, so a dump that was not written comes back as a null value.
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
        // With dir /tmp/r, "2 state @/s.json" becomes "2 state /tmp/r/s.json".
        for (size_t at; (at = text.find("@/")) != std::string::npos;) text.replace(at, 2, dir + "/");
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(dir + "/script.txt") << text;
        cmd += " --script " + shellQuote(dir + "/script.txt");
    }
    cmd += " --trace " + shellQuote(dir + "/trace.jsonl");
    cmd += " >" + shellQuote(dir + "/stdout.txt") + " 2>" + shellQuote(dir + "/stderr.txt");
    int status = std::system(cmd.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(dir + "/stdout.txt");
    run.err = readFile(dir + "/stderr.txt");
    return run;
}

// The guard matters because kill() takes 0 or a negative pid as a process group or as every
// process it may reach, and a failed start leaves -1.
bool Process::signal(int sig) const { return pid > 0 && ::kill(pid, sig) == 0; }

int Process::wait() const {
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which is then retried. Exit
    // status 2 returns 2; death by SIGKILL returns -9.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

Process startProcess(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                     const std::vector<std::string>& extraEnv) {
    Process p;
    p.out = outFile;
    p.err = errFile;
    std::vector<std::string> args = argv, env;
    // Keeps the "=" so that names match whole: "PATH=" differs from "PATHEXT=".
    auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& x : extraEnv) replaced = replaced || named(x) == named(*e);
        if (!replaced) env.push_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // The pointers refer into the strings themselves, so args and env must stay unchanged until
    // the spawn call is over.
    auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> out;
        for (std::string& a : v) out.push_back(a.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argp = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&p.pid, argp[0], &files, nullptr, argp.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return p;
}

bool waitForText(const std::string& path, const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The text is looked for before the clock, so text already there succeeds even with zero
    // seconds.
    while (readFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Pixel Png::at(int x, int y) const {
    // No real channel is negative, so a point outside the image equals no colour in it.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

Png readPng(const std::string& path) {
    Png png;
    std::string bytes = readFile(path);
    eng::ImageRgba img;
    std::string error;
    // A failed read or decode returns a 0 x 0 image, for which every lookup gives -1.
    if (!eng::Assets::decodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), img, error)) return png;
    png.width = img.width;
    png.height = img.height;
    png.rgba = std::move(img.pixels);
    return png;
}

bool projectToWindow(const nlohmann::json& vp, double x, double y, double z, int width, int height, double& px,
                     double& py) {
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = vp[i].get<double>();
    double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Checked before the division, which would mirror points behind the camera into view.
    if (cw <= 0) return false;
    px = (cx / cw * 0.5 + 0.5) * width;
    // Clip y points up and window y down, hence the flip: cy / cw of 1 gives row 0.
    py = (1 - (cy / cw * 0.5 + 0.5)) * height;
    return true;
}

View fittedView(int w, int h) {
    View v;
    v.width = w;
    // Full width is tried first. A 1000 x 400 window would need height 563, so height becomes 400,
    // width 710 and x 145.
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
    for (std::string l; std::getline(in, l);) lines.emplace_back(std::atoll(l.c_str()), l);
    // Sorting must be stable to keep the order within a frame; a line without a leading number
    // counts as frame 0.
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string out;
    for (auto& [f, l] : lines) out += l + "\n";
    return out;
}

std::pair<int, int> View::at(double lx, double ly) const {
    // In that 1000 x 400 window, layout point (568, 320) lands on (500, 200), the centre.
    return {int(std::lround(x + lx * width / 1136)), int(std::lround(y + height - ly * height / 640))};
}

}  // namespace testing_game
