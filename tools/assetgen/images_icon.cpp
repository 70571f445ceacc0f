// The desktop icon: the title's loop track on the backdrop's violet, with the
// coin in the loop and a car on it, in the sizes a desktop asks for.
#include "draw_2d.h"
#include "images_parts.h"

namespace gen {

namespace {

Image icon(int size) {
    const float s = float(size), c = s / 2;
    Image img(size, size);
    Sdf tile = roundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, s * 0.2f);
    drawShape(img, tile, {vgradient(0, rgba(124, 74, 214), s, rgba(58, 28, 124)), pal::ink, s * 0.02f});
    // The loop: asphalt with a red outer kerb and a white inner line.
    const float r = s * 0.3f, half = s * 0.075f;
    fill(img, ring(c, c, r + half, s * 0.018f), pal::red);
    fill(img, ring(c, c, r, half), pal::asphalt);
    fill(img, ring(c, c, r - half * 0.45f, s * 0.008f), pal::white);
    drawCoin(img, c, c, s * 0.15f);
    // The car on the loop, up and to the right, driving along it.
    const float cx = c + r * 0.7071f, cy = c - r * 0.7071f;
    Sdf body = rotate(roundRect(cx - s * 0.05f, cy - s * 0.085f, cx + s * 0.05f, cy + s * 0.085f, s * 0.03f), cx, cy,
                      -45);
    drawBold(img, body, solid(pal::yellow), s * 0.014f, s * 0.012f, s * 0.02f);
    Sdf glass = rotate(roundRect(cx - s * 0.035f, cy - s * 0.05f, cx + s * 0.035f, cy - s * 0.005f, s * 0.012f), cx,
                       cy, -45);
    fill(img, glass, rgba(120, 190, 250));
    return img;
}

}  // namespace

void makeDesktopIcons(ImageSet& set) {
    for (int size : {48, 128, 256}) set.png("icons/laptap-" + std::to_string(size) + ".png", icon(size));
}

}  // namespace gen
