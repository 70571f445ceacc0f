// The swatches of "res/cartexture.jpg", the one palette every car shares.
// 8 x 8 swatches of 32 x 32 pixels in a 256 x 256 image, numbered row by row
// from the top left. Header-only so the asset tests can find the lights.
#pragma once

namespace gen::carpal {

inline constexpr int kCols = 8, kRows = 8, kCellPx = 32;

enum Cell : int {
    // Body colours, a main tone and a darker trim tone each.
    Yellow = 0, YellowDark, Pink, PinkDark, Blue, BlueDark, Red, RedDark,
    Orange = 8, OrangeDark, Purple, PurpleDark, Teal, TealDark, Cream, CreamDark,
    White = 16, Silver, Grey, DarkGrey, Black, Tyre, Rim, Chrome,
    Glass = 24, GlassLight, Headlight, Taillight, Indicator, Plate, Stripe, Grille,
    Green = 32, GreenDark, Sky, SkyDark, Lime, Brown,
};

// Centre of a swatch in texture coordinates, (0, 0) the top-left pixel.
inline constexpr float cellU(int cell) { return (float(cell % kCols) + 0.5f) / float(kCols); }
inline constexpr float cellV(int cell) { return (float(cell / kCols) + 0.5f) / float(kRows); }

}  // namespace gen::carpal
