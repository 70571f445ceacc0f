// What a test script captures at the end of a frame: state dumps, screenshots
// and the planted stale pixel of the redraw check. Each names its file in one
// warning when it cannot be written, and the run goes on.
#pragma once

#include <functional>
#include <string>

namespace eng {

class Gfx;
class JsonWriter;

// The state dump of frame `frame` (JSON): the director's, the window's, the
// focus's and the running screen's values, with the shared globals that
// `writeGlobals` writes.
void writeState(const std::string& path, long long frame, const std::function<void(JsonWriter&)>& writeGlobals);

// A PNG of the view (the rectangle the game draws in), or of the whole window.
void writeShot(const std::string& path, bool wholeWindow);

// One magenta pixel at a window point (origin top left), behind the draw
// list's back.
void stainPixel(Gfx& gfx, float x, float y);

}  // namespace eng
