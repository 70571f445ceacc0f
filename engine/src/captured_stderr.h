// What the libraries under us print on their own while a call of ours runs:
// ALSA's "cannot find card '0'" lines, a Wayland client's complaint about
// XDG_RUNTIME_DIR. They never reach the terminal raw: a CapturedStderr takes
// the process's stderr for its life, and the caller says in a line of its own
// what went wrong, or passes on what was said through its warnings.
//
// Only for a moment on the main thread while no thread of ours is writing:
// everything written to stderr meanwhile is taken.
#pragma once

#include <string>
#include <vector>

namespace eng {

class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Gives stderr back; the lines written to it meanwhile (without their
    // line breaks). Called once.
    std::vector<std::string> release();

private:
    int saved_ = -1;    // the real stderr
    int capture_ = -1;  // an anonymous file that took its place
};

// Each line as a warning: `prefix` (e.g. "AUDIO") and what the library said.
void passOn(const char* prefix, const std::vector<std::string>& lines);

}  // namespace eng
