// The game's two type faces, built as outlines for the TrueType writer.
#pragma once

#include "ttf_writer.h"

namespace gen {

// "fonts/Dotmatrx.ttf": every glyph round dots on a 5 x 7 grid, one advance
// for all characters, so the lap counter's digits line up under its ghost.
ttf::Face makeDotMatrixFace();

// "fonts/vantrifont.ttf": a heavy faceted display face for titles, scores,
// coin counts and prices; its digits share one advance too.
ttf::Face makeDisplayFace();

}  // namespace gen
