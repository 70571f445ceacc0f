// Every screen lays itself out in a fixed 1136 x 640 space and scales its own
// layer to the window; these two helpers are that fitting, shared by the screens.
#pragma once

#include "engine/node.h"

// The layout every screen is made in, in layout units; the run is given it.
inline constexpr eng::Size kLayoutSize{1136, 640};

// Scales `layer` by window pixels / layout size on each axis, anchors it at its
// origin, and sets `factorX`, `factorY` and `minVal` from the scales.
void fitLayoutToWindow(eng::Layer& layer, eng::Size layoutSize);

// Gives a button, label or image a uniform on-screen size despite the layer's
// unequal scales: minVal / factorX across, minVal / factorY up.
void rescaleToWindow(eng::Node* node);
