// The test script: one command a line, "FRAME command args", '#' comments.
//
// A script is read twice in bounded memory: once whole to check every line
// before the run starts, then a frame at a time while the run goes. Frames
// never go back; frame 0 holds only state dumps (right after set-up).
#pragma once

#include "engine/input.h"

#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct ScriptCommand {
    enum class Kind {
        Down, Move, Up, KeyBack, KeyDown, KeyUp, PadDown, PadUp, Resize, Blur, Focus, Background, Foreground, Shot,
        State, Set, Stain, Quit
    };
    long long frame = 0;
    Kind kind = Kind::Quit;
    float x = 0, y = 0;  // window points, origin top left; a resize's width and height
    int id = 0;          // touch ID
    int key = 0;         // SDL keycode
    PadButton pad = PadButton::A;
    std::string file;
    bool wholeWindow = false;  // shot FILE window: bars included
    std::string name, value;  // set NAME=VALUE
    int line = 0;
};

// Limits that keep a script's reading bounded.
inline constexpr size_t kScriptMaxLine = 4096;            // bytes, without the line break
inline constexpr size_t kScriptMaxFrameCommands = 10000;  // commands in one frame

// Parses one line (without its line break). Returns false with the reason in
// `error` for a bad line; true with `hasCommand` false for a blank or comment.
bool parseScriptLine(const std::string& line, ScriptCommand& out, bool& hasCommand, std::string& error);

// Reads a script from a stream, a frame at a time.
class ScriptReader {
public:
    // `name` is used in messages: "script NAME line N: reason".
    ScriptReader(std::unique_ptr<std::istream> in, std::string name);
    // Opens a file; null with a message for a missing, unreadable or
    // non-regular file (a folder, a FIFO).
    static std::unique_ptr<ScriptReader> openFile(const std::string& path, std::string& error);

    // Reads the whole script once and checks it, each command also with
    // `validate` (false and a reason for a command the run cannot take); then
    // rewinds. False with the first fault in `error`.
    using Validate = std::function<bool(const ScriptCommand&, std::string& why)>;
    bool check(std::string& error, const Validate& validate = {});
    bool usesPad() const { return usesPad_; }

    // The commands of frame `frame` (in file order), and none of any later
    // frame. Frames must be asked for in rising order.
    const std::vector<ScriptCommand>& frameCommands(long long frame);
    // The frame of the next command still to come; false when none is left.
    bool peekFrame(long long& frame) const {
        if (haveNext_) frame = next_.frame;
        return haveNext_;
    }

private:
    // Reads the next command into next_; false at the end.
    bool readNext(std::string& error);
    std::unique_ptr<std::istream> in_;
    std::string name_;
    int lineNo_ = 0;
    bool usesPad_ = false;
    bool haveNext_ = false;
    ScriptCommand next_;
    std::vector<ScriptCommand> batch_;
};

// Parses a whole script held in memory (tests, the fuzz harness).
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error);

}  // namespace eng
