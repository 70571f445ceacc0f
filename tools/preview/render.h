// What the preview's sheet makers share: one offscreen frame of a scene drawn
// by the engine's renderer, and trimming a frame down to what was drawn.
#pragma once

#include "sheet.h"

#include "engine/node.h"

#include <memory>
#include <string>
#include <vector>

namespace preview {

// The renderer clears to this colour; a trimmed frame keeps what differs from it.
inline constexpr uint8_t kClearColour[3] = {23, 28, 41};

// The largest frame the offscreen window holds (the game's layout size).
inline constexpr int kMaxFrameWidth = 1136, kMaxFrameHeight = 640;

// Makes `scene` the running scene, steps it `steps` fixed frames (1/60 s
// each), draws it into a w x h viewport and reads the pixels back.
eng::ImageRgba renderFrame(std::shared_ptr<eng::Scene> scene, int w, int h, int steps = 1);

// The drawn part of a frame with `margin` pixels around it, widened to at
// least `aspect` (width / height) so small things are not blown up alone.
eng::ImageRgba trimmed(const eng::ImageRgba& frame, int margin, float aspect);

// A sheet written into the output folder; its file name goes to `written`.
struct Output {
    std::string dir;
    const eng::Font* captions = nullptr;
    bool cells = false;  // also every picture at full size, in cells/
    std::vector<std::string> written;
    void write(const std::string& file, const ContactSheet& sheet);
};

// models_*.png and circuits.png: every model in its game placements.
void makeModelSheets(Output& out);

}  // namespace preview
