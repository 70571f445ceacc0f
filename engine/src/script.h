// The test script: one command a line, "FRAME command args", '#' comments.
#pragma once

#include <string>
#include <vector>

namespace eng {

struct ScriptCommand {
    enum class Kind { Down, Move, Up, KeyBack, Background, Foreground, Shot, State, Set, Stain, Quit };
    long long frame = 0;
    Kind kind = Kind::Quit;
    float x = 0, y = 0;  // window points, origin top left
    int id = 0;
    std::string file;
    std::string name, value;  // set NAME=VALUE
    int line = 0;
};

// Parses a whole script; on the first bad line returns false with
// "script FILE line N: reason" in `error`.
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error);

}  // namespace eng
