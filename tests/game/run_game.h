// Runs the game binary the way a player or a test script would, in a fresh
// data folder, and reads back what it wrote.
#pragma once

#include "scratch_dir.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_game {

struct Run {
    int exitCode = -1;
    std::string out;   // stdout
    std::string err;   // stderr
    std::string dir;   // the run's folder: data/, script.txt, trace.jsonl, captures
    std::vector<nlohmann::json> trace() const;  // trace.jsonl, one object a line
    nlohmann::json state(const std::string& file) const;  // a state dump in dir
    std::string path(const std::string& file) const { return dir + "/" + file; }
};

// A new empty folder under the system temp folder.
using scratch::freshDir;

// Runs LAPTAP_BIN with `args`, plus a script (if not empty) written to
// dir/script.txt, a trace to dir/trace.jsonl and --data-dir dir/data unless
// `dir` is given and already holds data. Paths in the script may use "@/"
// for the run's folder.
Run runGame(const std::vector<std::string>& args, const std::string& script = "", std::string dir = "");

// A game process left to run on its own, for tests that signal or kill it,
// or start a second one beside it.
struct Process {
    pid_t pid = -1;
    std::string out, err;  // the files its stdout and stderr go to
    // Sends `signal`; false once the process has ended.
    bool signal(int signal) const;
    // Waits for the end: the exit status, or minus the signal that ended it.
    int wait() const;
};

// Starts `argv` (argv[0] the program: LAPTAP_BIN, or the Java VM) with
// `extraEnv` ("NAME=VALUE" each) in its environment over what is there, its
// output going to `outFile` and `errFile`. Nothing is added to the arguments.
Process startProcess(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                     const std::vector<std::string>& extraEnv = {});

// Waits, at most `seconds`, until the file at `path` holds `text`.
bool waitForText(const std::string& path, const std::string& text, double seconds = 60);

// The part of a window the game draws in by default: the largest rectangle
// of the layout's 1136:640 shape, centred (window pixels, origin top left).
struct View {
    int x = 0, y = 0, width = 0, height = 0;
    // A layout point (origin bottom left) as a window point, for a script.
    std::pair<int, int> at(double layoutX, double layoutY) const;
};
View fittedView(int windowWidth, int windowHeight);

// Script lines put in frame order (the game refuses frames that go back);
// lines of one frame keep their order.
std::string inFrameOrder(const std::string& script);

struct Pixel {
    int r, g, b;
};
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Pixel at(int x, int y) const;
};
Png readPng(const std::string& path);

// Where the race camera puts a layout point, in pixels of a window of `width`
// x `height` (origin top left), from a state dump's "cameraViewProjection".
// False when the point is behind the camera.
bool projectToWindow(const nlohmann::json& viewProjection, double x, double y, double z, int width, int height,
                     double& px, double& py);

}  // namespace testing_game
