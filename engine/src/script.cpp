#include "script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace eng {

bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "script " + name + " line " + std::to_string(lineNo) + ": " + why;
        out.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        char* end = nullptr;
        c.frame = std::strtoll(w[0].c_str(), &end, 10);
        if (*end != 0 || w[0].empty() || c.frame < 1) return fail("\"" + w[0] + "\" is not a frame number (1 or more)");
        if (w.size() < 2) return fail("a command must follow the frame number");
        const std::string& cmd = w[1];
        auto number = [&](size_t i, float& v) {
            if (i >= w.size()) return false;
            char* e = nullptr;
            v = std::strtof(w[i].c_str(), &e);
            return *e == 0 && std::isfinite(v);
        };
        if (cmd == "down" || cmd == "move" || cmd == "up") {
            c.kind = cmd == "down" ? ScriptCommand::Kind::Down
                     : cmd == "move" ? ScriptCommand::Kind::Move
                                     : ScriptCommand::Kind::Up;
            if (w.size() < 4 || w.size() > 5 || !number(2, c.x) || !number(3, c.y))
                return fail(cmd + " takes X Y [ID] in window points");
            if (w.size() == 5) {
                char* e = nullptr;
                long id = std::strtol(w[4].c_str(), &e, 10);
                if (*e != 0 || id < 0 || id > 1000) return fail("touch ID must be a whole number 0..1000");
                c.id = int(id);
            }
        } else if (cmd == "stain") {
            if (w.size() != 4 || !number(2, c.x) || !number(3, c.y)) return fail("stain takes X Y in window points");
            c.kind = ScriptCommand::Kind::Stain;
        } else if (cmd == "key") {
            if (w.size() != 3 || w[2] != "back") return fail("the only key is \"key back\"");
            c.kind = ScriptCommand::Kind::KeyBack;
        } else if (cmd == "background" || cmd == "foreground" || cmd == "quit") {
            if (w.size() != 2) return fail(cmd + " takes no arguments");
            c.kind = cmd == "background"   ? ScriptCommand::Kind::Background
                     : cmd == "foreground" ? ScriptCommand::Kind::Foreground
                                           : ScriptCommand::Kind::Quit;
        } else if (cmd == "shot" || cmd == "state") {
            if (w.size() != 3) return fail(cmd + " takes one file name");
            c.kind = cmd == "shot" ? ScriptCommand::Kind::Shot : ScriptCommand::Kind::State;
            c.file = w[2];
        } else if (cmd == "set") {
            auto eq = w.size() == 3 ? w[2].find('=') : std::string::npos;
            if (eq == std::string::npos || eq == 0) return fail("set takes NAME=VALUE");
            c.kind = ScriptCommand::Kind::Set;
            c.name = w[2].substr(0, eq);
            c.value = w[2].substr(eq + 1);
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    return true;
}

}  // namespace eng
