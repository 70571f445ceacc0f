/*
 * Turns script text into commands and hands them out frame by frame. parseScriptLine() judges a
 * single line; readNext() feeds it from the stream and holds one command ahead in next_, which is
 * what peekFrame() and frameCommands() look at. check() must come first: it runs through the whole
 * stream, rewinds it and loads the first command, and before that the reader has nothing to give.
 * The later read can ignore errors because check() has already refused any bad line.
 */
#include "script.h"

#include "engine/log.h"

#include <SDL.h>
#ifdef __linux__
#include <linux/magic.h>
#endif
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace eng {

namespace {

// A word of a script line as a message shows it: quoted, no raw bytes, cut short.
std::string shown(const std::string& word) { return "\"" + printable(word, 32) + "\""; }

// A '#' ends the line wherever it stands, even inside a word, so a file name cannot hold one. '\r'
// counts as a blank, which lets files with CRLF line breaks through.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0, end = line.find('#');
    if (end == std::string::npos) end = line.size();
    while (i < end) {
        while (i < end && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < end && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    return w;
}

// The number must fill the whole word: "12x" stops at the x and fails, as does a value too large
// for T. A minus sign is accepted, so callers check the range themselves.
template <class T>
bool wholeNumber(const std::string& s, T& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// An empty word needs its own test, as strtof stops at once on its terminator and looks finished.
// The isfinite test refuses "inf", "nan" and values that overflow a float.
bool finiteNumber(const std::string& s, float& v) {
    char* e = nullptr;
    v = std::strtof(s.c_str(), &e);
    return !s.empty() && *e == 0 && std::isfinite(v);
}

// SDL's key names ("Return", "Left", "F11", "a", "Left Alt" written as
// "Left_Alt"), without needing SDL's video side: scripts are checked before it starts.
int keycodeFromName(std::string name) {
    for (char& c : name)
        if (c == '_') c = ' ';
    if (name.size() == 1) return SDL_GetKeyFromName(name.c_str());
    SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    // SDL_SCANCODE_TO_KEYCODE suits keys without a character, such as arrows and F11. The keys
    // listed here have their ASCII character as keycode (Return is 13), so the macro would give a
    // code that no key event carries.
    switch (sc) {
    case SDL_SCANCODE_UNKNOWN: return SDLK_UNKNOWN;
    case SDL_SCANCODE_RETURN: return SDLK_RETURN;
    case SDL_SCANCODE_ESCAPE: return SDLK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return SDLK_BACKSPACE;
    case SDL_SCANCODE_TAB: return SDLK_TAB;
    case SDL_SCANCODE_SPACE: return SDLK_SPACE;
    case SDL_SCANCODE_DELETE: return SDLK_DELETE;
    default: return SDL_SCANCODE_TO_KEYCODE(sc);
    }
}

}  // namespace

// `c` is filled as the line is read and is not reset here, so pass a fresh command and use it only
// when the result and `hasCommand` are both true.
bool parseScriptLine(const std::string& line, ScriptCommand& c, bool& hasCommand, std::string& error) {
    using Kind = ScriptCommand::Kind;
    hasCommand = false;
    std::vector<std::string> w = words(line);
    if (w.empty()) return true;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (!wholeNumber(w[0], c.frame) || c.frame < 0)
        return fail(shown(w[0]) + " is not a frame number (0 or more, at most " + std::to_string(LLONG_MAX) + ")");
    if (w.size() < 2) return fail("a command must follow the frame number");
    const std::string& cmd = w[1];
    const size_t args = w.size() - 2;
    // The commands without arguments come back through `ok`, so that they still pass the frame 0
    // rule at the end.
    auto noArgs = [&](Kind k) {
        c.kind = k;
        return args == 0 || fail(cmd + " takes no arguments");
    };
    bool ok = true;
    if (cmd == "down" || cmd == "move" || cmd == "up") {
        c.kind = cmd == "down" ? Kind::Down : cmd == "move" ? Kind::Move : Kind::Up;
        // The count is tested first, which keeps w[2] and w[3] in range. "5 down 100 200 2" has
        // three arguments and touch ID 2; without the last one the ID stays 0.
        if (args < 2 || args > 3 || !finiteNumber(w[2], c.x) || !finiteNumber(w[3], c.y))
            return fail(cmd + " takes X Y [ID] in window points");
        if (args == 3 && (!wholeNumber(w[4], c.id) || c.id < 0 || c.id > 1000))
            return fail("touch ID must be a whole number 0..1000");
    } else if (cmd == "key" || cmd == "keyup") {
        if (args != 1) return fail(cmd + " takes one key name (SDL's, spaces written as _)");
        // "back" is a word of the script itself, with a kind of its own, and is not looked up
        // among SDL's names. It exists for "key" only.
        if (cmd == "key" && w[2] == "back") {
            c.kind = Kind::KeyBack;
        } else {
            c.kind = cmd == "key" ? Kind::KeyDown : Kind::KeyUp;
            c.key = keycodeFromName(w[2]);
            if (c.key == SDLK_UNKNOWN) return fail(shown(w[2]) + " is not a key name");
        }
    } else if (cmd == "pad") {
        if (args != 2 || (w[2] != "down" && w[2] != "up")) return fail("pad takes down|up BUTTON");
        c.kind = w[2] == "down" ? Kind::PadDown : Kind::PadUp;
        if (!padButtonFromName(w[3], c.pad)) return fail(shown(w[3]) + " is not a pad button (a, b, start, dpup, ...)");
    } else if (cmd == "resize") {
        int width = 0, height = 0;
        if (args != 2 || !wholeNumber(w[2], width) || !wholeNumber(w[3], height) || width < 64 || height < 64 ||
            width > 8192 || height > 8192)
            return fail("resize takes W H, whole window points from 64 to 8192");
        c.kind = Kind::Resize;
        c.x = float(width);
        c.y = float(height);
    } else if (cmd == "blur") {
        ok = noArgs(Kind::Blur);
    } else if (cmd == "focus") {
        ok = noArgs(Kind::Focus);
    } else if (cmd == "background") {
        ok = noArgs(Kind::Background);
    } else if (cmd == "foreground") {
        ok = noArgs(Kind::Foreground);
    } else if (cmd == "quit") {
        ok = noArgs(Kind::Quit);
    } else if (cmd == "stain") {
        if (args != 2 || !finiteNumber(w[2], c.x) || !finiteNumber(w[3], c.y)) return fail("stain takes X Y in window points");
        c.kind = Kind::Stain;
    } else if (cmd == "set") {
        // The first '=' splits the word: "a=b=c" sets a to "b=c", and "a=" sets it to an empty
        // value. A missing name is refused.
        auto eq = args == 1 ? w[2].find('=') : std::string::npos;
        if (eq == std::string::npos || eq == 0) return fail("set takes NAME=VALUE");
        c.kind = Kind::Set;
        c.name = w[2].substr(0, eq);
        c.value = w[2].substr(eq + 1);
    } else if (cmd == "shot") {
        if (args < 1 || args > 2 || (args == 2 && w[3] != "window")) return fail("shot takes a file name [window]");
        c.kind = Kind::Shot;
        c.file = w[2];
        c.wholeWindow = args == 2;
    } else if (cmd == "state") {
        if (args != 1) return fail("state takes one file name");
        c.kind = Kind::State;
        c.file = w[2];
    } else {
        return fail("unknown command " + shown(cmd));
    }
    if (!ok) return false;
    // Tested last, so a frame 0 line with a bad argument is reported for the argument.
    if (c.frame == 0 && c.kind != Kind::State) return fail("frame 0 (before the first step) takes only state");
    hasCommand = true;
    return true;
}

ScriptReader::ScriptReader(std::unique_ptr<std::istream> in, std::string name)
    : in_(std::move(in)), name_(std::move(name)) {}

std::unique_ptr<ScriptReader> ScriptReader::openFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read script " + path + ": no such file";
        return nullptr;
    }
    // Decided before the file is opened, because opening a FIFO for reading would block until
    // something writes to it.
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read script " + path + ": not a regular file";
        return nullptr;
    }
#ifdef __linux__
    // The kernel's files look regular but are views of a process or a device.
    struct statfs fs {};
    // When statfs itself fails the file is not refused here; the open below decides.
    if (::statfs(path.c_str(), &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC)) {
        error = "cannot read script " + path + ": it is a file of the kernel's (/proc or /sys), not a script";
        return nullptr;
    }
#endif
    auto f = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*f) {
        error = "cannot read script " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<ScriptReader>(std::move(f), path);
}

// False means either the end or a fault, and only `error` tells them apart. It is left untouched
// at a clean end, so the caller must clear it beforehand. Blank and comment lines are passed over
// but still counted in lineNo_.
bool ScriptReader::readNext(std::string& error) {
    haveNext_ = false;
    static thread_local std::vector<char> buf(kScriptMaxLine + 2);
    while (*in_) {
        in_->getline(buf.data(), std::streamsize(buf.size()));
        std::streamsize got = in_->gcount();
        // Nothing taken at the end of the file means the last line break was already read. A blank
        // line in the middle has a count of 1, its line break.
        if (got == 0 && in_->eof()) break;
        ++lineNo_;
        if (in_->fail() && !in_->eof()) {
            error = "script " + name_ + " line " + std::to_string(lineNo_) + ": longer than " +
                    std::to_string(kScriptMaxLine) + " bytes";
            return false;
        }
        // gcount counts the line break that getline took out.
        size_t len = std::strlen(buf.data());
        // strlen stops at a NUL while gcount goes on, so a gap between them gives one away. "abc"
        // with its line break counts 4 for a length of 3, which is right; the same 4 at the end of
        // the file, where no break was taken, means a NUL.
        if (size_t(got) > len + 1 || (size_t(got) == len + 1 && in_->eof())) {
            error = "script " + name_ + " line " + std::to_string(lineNo_) + ": a NUL byte";
            return false;
        }
        std::string line(buf.data(), len);
        bool has = false;
        std::string why;
        ScriptCommand c;
        if (!parseScriptLine(line, c, has, why)) {
            error = "script " + name_ + " line " + std::to_string(lineNo_) + ": " + why;
            return false;
        }
        if (!has) continue;
        c.line = lineNo_;
        next_ = std::move(c);
        haveNext_ = true;
        return true;
    }
    if (in_->bad()) error = "script " + name_ + ": read error";
    return false;
}

bool ScriptReader::check(std::string& error, const Validate& validate) {
    long long last = 0;
    size_t inFrame = 0;
    int lastLine = 0;
    error.clear();
    while (readNext(error)) {
        const ScriptCommand& c = next_;
        if (c.frame < last) {
            error = "script " + name_ + " line " + std::to_string(c.line) + ": frame " + std::to_string(c.frame) +
                    " comes after frame " + std::to_string(last) + " (line " + std::to_string(lastLine) +
                    "); frames must not go back";
            return false;
        }
        // Frames 3, 3, 5 count 1, 2, 1.
        inFrame = c.frame == last ? inFrame + 1 : 1;
        if (inFrame > kScriptMaxFrameCommands) {
            error = "script " + name_ + " line " + std::to_string(c.line) + ": more than " +
                    std::to_string(kScriptMaxFrameCommands) + " commands in frame " + std::to_string(c.frame);
            return false;
        }
        std::string why;
        if (validate && !validate(c, why)) {
            error = "script " + name_ + " line " + std::to_string(c.line) + ": " + why;
            return false;
        }
        last = c.frame;
        lastLine = c.line;
        if (c.kind == ScriptCommand::Kind::PadDown || c.kind == ScriptCommand::Kind::PadUp) usesPad_ = true;
    }
    // The loop ends the same way at the end of the script and at a bad line, so the message
    // decides.
    if (!error.empty()) return false;
    // Reading to the end left the stream failed, and seekg does nothing on a failed stream.
    in_->clear();
    in_->seekg(0);
    lineNo_ = 0;
    haveNext_ = false;
    if (!*in_) {
        error = "script " + name_ + ": cannot read it again";
        return false;
    }
    // Loads the first command, so that peekFrame() can answer at once. A script without commands
    // passes too and leaves nothing to peek at.
    std::string ignore;
    readNext(ignore);
    return true;
}

// The result is valid until the next call, which reuses the batch. Commands of earlier frames that
// were not asked for are dropped: with 3, 5, 5, 8 to come, asking for 5 loses the 3, returns both
// 5s and keeps the 8.
const std::vector<ScriptCommand>& ScriptReader::frameCommands(long long frame) {
    batch_.clear();
    std::string ignore;  // the check has seen every line
    while (haveNext_ && next_.frame <= frame) {
        if (next_.frame == frame) batch_.push_back(std::move(next_));
        readNext(ignore);
    }
    return batch_;
}

bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error) {
    out.clear();
    ScriptReader r(std::make_unique<std::istringstream>(text), name);
    if (!r.check(error)) return false;
    // Peeking jumps straight to the next frame that has commands, so a script with only frames 1
    // and 1000000 takes two turns.
    for (long long f = 0; r.peekFrame(f);) {
        const auto& batch = r.frameCommands(f);
        out.insert(out.end(), batch.begin(), batch.end());
    }
    return true;
}

}  // namespace eng
