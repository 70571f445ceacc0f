// Race HUD, pause and result panels, the shared round buttons, the coin and
// the two ribbon textures of the trails.
#include "images_parts.h"

#include <algorithm>
#include <cmath>

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

Sdf iconShape(Icon icon, float cx, float cy, float s) {
    switch (icon) {
    case Icon::Home: {
        Sdf roof = polygon({cx - 0.6f * s, cy - 0.02f * s, cx, cy - 0.58f * s, cx + 0.6f * s, cy - 0.02f * s});
        Sdf body = roundRect(cx - 0.4f * s, cy - 0.12f * s, cx + 0.4f * s, cy + 0.5f * s, 0.06f * s);
        Sdf chimney = roundRect(cx + 0.22f * s, cy - 0.52f * s, cx + 0.38f * s, cy - 0.15f * s, 0.03f * s);
        Sdf door = roundRect(cx - 0.13f * s, cy + 0.14f * s, cx + 0.13f * s, cy + 0.56f * s, 0.08f * s);
        return subtract(rounded(unite(unite(roof, body), chimney), 0.05f * s), door);
    }
    case Icon::Play:
        return rounded(polygon({cx - 0.32f * s, cy - 0.5f * s, cx + 0.52f * s, cy, cx - 0.32f * s, cy + 0.5f * s}), 0.1f * s);
    case Icon::Podium: {
        float base = cy + 0.48f * s;
        Sdf left = roundRect(cx - 0.6f * s, cy - 0.02f * s, cx - 0.2f * s, base, 0.05f * s);
        Sdf mid = roundRect(cx - 0.19f * s, cy - 0.3f * s, cx + 0.19f * s, base, 0.05f * s);
        Sdf right = roundRect(cx + 0.2f * s, cy + 0.14f * s, cx + 0.6f * s, base, 0.05f * s);
        Sdf top = rounded(star(cx, cy - 0.56f * s, 0.2f * s, 0.09f * s, 5), 0.02f * s);
        return unite(unite(unite(left, mid), right), top);
    }
    case Icon::Share: {
        float ax = cx + 0.3f * s, ay = cy - 0.34f * s, bx = cx - 0.32f * s, by = cy, dx = cx + 0.3f * s, dy = cy + 0.34f * s;
        Sdf dots = unite(unite(circle(ax, ay, 0.17f * s), circle(bx, by, 0.17f * s)), circle(dx, dy, 0.17f * s));
        Sdf links = unite(capsule(ax, ay, bx, by, 0.065f * s), capsule(bx, by, dx, dy, 0.065f * s));
        return unite(dots, links);
    }
    case Icon::Star:
        return rounded(star(cx, cy + 0.04f * s, 0.62f * s, 0.27f * s, 5), 0.05f * s);
    case Icon::SpeakerOn:
    case Icon::SpeakerOff: {
        float sx = icon == Icon::SpeakerOn ? cx - 0.16f * s : cx - 0.24f * s;
        Sdf body = rounded(polygon({sx - 0.36f * s, cy - 0.17f * s, sx - 0.12f * s, cy - 0.17f * s, sx + 0.16f * s, cy - 0.44f * s,
                                    sx + 0.16f * s, cy + 0.44f * s, sx - 0.12f * s, cy + 0.17f * s, sx - 0.36f * s, cy + 0.17f * s}),
                           0.04f * s);
        if (icon == Icon::SpeakerOn) {
            Sdf wedge = polygon({sx + 0.14f * s, cy, sx + 1.0f * s, cy - 0.8f * s, sx + 1.0f * s, cy + 0.8f * s});
            Sdf waves = unite(ring(sx + 0.1f * s, cy, 0.3f * s, 0.06f * s), ring(sx + 0.1f * s, cy, 0.52f * s, 0.06f * s));
            return unite(body, intersect(waves, wedge));
        }
        float xx = cx + 0.34f * s, r = 0.17f * s;
        Sdf cross = unite(capsule(xx - r, cy - r, xx + r, cy + r, 0.065f * s), capsule(xx - r, cy + r, xx + r, cy - r, 0.065f * s));
        return unite(body, cross);
    }
    case Icon::Info: {
        Sdf dot = circle(cx, cy - 0.36f * s, 0.12f * s);
        Sdf stem = roundRect(cx - 0.1f * s, cy - 0.15f * s, cx + 0.1f * s, cy + 0.42f * s, 0.05f * s);
        Sdf foot = roundRect(cx - 0.22f * s, cy + 0.32f * s, cx + 0.22f * s, cy + 0.46f * s, 0.05f * s);
        Sdf cap = roundRect(cx - 0.2f * s, cy - 0.15f * s, cx + 0.1f * s, cy - 0.03f * s, 0.04f * s);
        return unite(unite(dot, stem), unite(foot, cap));
    }
    case Icon::MoreGames: {
        float h = 0.17f * s, g = 0.22f * s;
        Sdf a = roundRect(cx - g - h, cy - g - h, cx - g + h, cy - g + h, 0.07f * s);
        Sdf b = roundRect(cx + g - h, cy - g - h, cx + g + h, cy - g + h, 0.07f * s);
        Sdf c = roundRect(cx - g - h, cy + g - h, cx - g + h, cy + g + h, 0.07f * s);
        Sdf d = circle(cx + g, cy + g, h * 1.05f);
        return unite(unite(a, b), unite(c, d));
    }
    case Icon::Back: {
        Sdf head = polygon({cx - 0.52f * s, cy, cx - 0.04f * s, cy - 0.44f * s, cx - 0.04f * s, cy + 0.44f * s});
        Sdf shaft = roundRect(cx - 0.12f * s, cy - 0.15f * s, cx + 0.5f * s, cy + 0.15f * s, 0.06f * s);
        return rounded(unite(head, shaft), 0.05f * s);
    }
    }
    return circle(cx, cy, 0);
}

Image roundButton(Rgba base, Icon icon, float R, bool pressed) {
    int W = int(std::ceil(2 * R + 20)), H = int(std::ceil(2 * R + 24));
    Image img(W, H);
    float cx = W * 0.5f, lipY = R + 8 + 7, faceY = pressed ? lipY - 2 : R + 8;
    Rgba face = pressed ? shade(base, 0.82f) : base;
    Sdf lip = circle(cx, lipY, R), top = circle(cx, faceY, R);
    Sdf whole = unite(lip, top);
    fill(img, offset(translate(whole, 0, 3), 4 + 3), pal::shadow, 6);
    fill(img, outlineBand(whole, 4), pal::ink);
    fill(img, lip, shade(base, 0.62f));
    fill(img, top, vgradient(faceY - R, shade(face, 1.28f), faceY + R, face));
    // A glossy cap on the upper half, clipped to the face.
    fill(img, intersect(ellipse(cx, faceY - R * 0.42f, R * 0.66f, R * 0.36f), offset(top, -R * 0.08f)),
         vgradient(faceY - R * 0.8f, rgba(255, 255, 255, 110), faceY - R * 0.1f, rgba(255, 255, 255, 10)));
    Sdf glyph = iconShape(icon, cx, faceY + R * 0.02f, R * 0.88f);
    fill(img, offset(translate(glyph, 0, R * 0.06f), 1.0f), withAlpha(shade(base, 0.45f), 0.7f), 2.0f);
    fill(img, glyph, pal::white);
    return img;
}

void drawCoin(Image& img, float cx, float cy, float r) {
    Sdf disc = circle(cx, cy, r);
    fill(img, offset(translate(disc, 0, r * 0.08f), r * 0.08f + 1.5f), pal::shadow, r * 0.12f + 1);
    fill(img, outlineBand(disc, std::max(2.0f, r * 0.07f)), pal::ink);
    fill(img, disc, vgradient(cy - r, rgba(255, 222, 60), cy + r, rgba(232, 140, 0)));
    fill(img, ring(cx, cy, r * 0.76f, r * 0.06f), rgba(196, 110, 0));
    fill(img, circle(cx, cy, r * 0.7f), vgradient(cy - r, rgba(255, 236, 120), cy + r, rgba(255, 176, 10)));
    Sdf st = rounded(star(cx, cy + r * 0.03f, r * 0.48f, r * 0.21f, 5), r * 0.03f);
    fill(img, translate(st, r * 0.03f, r * 0.05f), rgba(190, 104, 0));
    fill(img, st, rgba(255, 248, 190));
    fill(img, intersect(ring(cx, cy, r * 0.86f, r * 0.05f), polygon({cx - r, cy - r, cx + r * 0.1f, cy - r, cx - r, cy + r * 0.1f})),
         rgba(255, 255, 255, 170));
}

namespace {

// The lap counter's LED board; the counter sits a little left of its centre.
Image scoreBoard(const Font& font) {
    Image img(240, 200);
    Sdf outer = roundRect(10, 8, 230, 190, 24);
    drawBold(img, outer, vgradient(8, rgba(54, 58, 104), 190, rgba(24, 26, 56)), 4, 5, 8);
    fill(img, subtract(roundRect(17, 15, 223, 183, 18), roundRect(21, 19, 219, 179, 15)), pal::orange);
    Sdf screen = roundRect(28, 48, 212, 152, 10);
    fill(img, outlineBand(screen, 2), rgba(10, 8, 20));
    fill(img, screen, rgba(16, 10, 22));
    for (int y = 54; y < 150; y += 8)
        for (int x = 34; x < 210; x += 8) fill(img, circle(x + 0.5f, y + 0.5f, 1.7f), rgba(70, 20, 26));
    fill(img, intersect(screen, polygon({28, 48, 212, 48, 212, 70, 28, 110})), rgba(255, 255, 255, 14));
    TextStyle cap;
    cap.px = 26;
    cap.tracking = 3;
    cap.fill = solid(pal::yellow);
    cap.outlineWidth = 2;
    drawText(img, font, "LAPS", 120, 31, cap);
    for (int i = 0; i < 3; ++i) {
        float x = 90.0f + 30.0f * float(i);
        fill(img, circle(x, 167, 5.5f), pal::ink);
        fill(img, circle(x, 167, 4), i == 1 ? pal::yellow : pal::orange);
    }
    return img;
}

// The pedal hint under each thumb: a ribbed pedal plate.
Image pedal() {
    Image img(100, 124);
    Sdf plate = roundRect(12, 8, 88, 114, 18);
    drawBold(img, plate, vgradient(8, rgba(236, 238, 246), 114, rgba(150, 156, 178)), 4, 4, 7);
    fill(img, subtract(roundRect(18, 14, 82, 108, 13), roundRect(21, 17, 79, 105, 11)), rgba(255, 255, 255, 150));
    for (int i = 0; i < 5; ++i) {
        float y = 30 + 15.5f * float(i);
        fill(img, capsule(30, y + 1.5f, 70, y + 1.5f, 4.2f), rgba(255, 255, 255, 170));
        fill(img, capsule(30, y, 70, y, 4.2f), rgba(70, 74, 100));
    }
    return img;
}

// Coin plate: a dark pill with the coin at its right end (the screens mirror
// it, so the coin ends up left of the count). Every screen puts the count 20
// to 40 layout units right of the plate's centre, at plate scale 0.6 or 0.7 and
// label size 40 (about 25 units a digit), so the pill runs far right of the
// centre and the coin sits well left of it: five digits fit between them.
Image coinPlate() {
    Image img(360, 100);
    Sdf pill = roundRect(10, 12, 340, 88, 38);
    fill(img, offset(translate(pill, 0, 4), 3 + 4), pal::shadow, 8);
    fill(img, outlineBand(pill, 3), rgba(255, 255, 255, 200));
    fill(img, pill, vgradient(12, rgba(40, 36, 84, 215), 88, rgba(14, 12, 40, 225)));
    fill(img, capsule(44, 24, 250, 24, 3), rgba(255, 255, 255, 40));
    drawCoin(img, 304, 50, 44);
    return img;
}

// The panels' stripes. The same bar image carries each panel's title and its
// score rows, at positions that differ from panel to panel and from circuit to
// circuit, and the panels stand at different places in the window (the race
// layer moves at game over). So the bars and the button strip are bands with
// no ends and no middle: wide enough to run past both edges of the window on
// every screen and circuit, the same all along, with the text anywhere on
// them. Only their height is drawn: an amber rule above and below a dark body,
// centred on the image, so a label at the bar's height sits in the middle.
const Rgba kRule = rgba(255, 186, 72);

Image titleBar() {
    Image img(1600, 60);
    const int top = 6, bottom = 54;  // the visible band: 48 of the 60 rows
    for (int y = 0; y < img.h; ++y) {
        Rgba c = rgba(0, 0, 0, 0);
        if (y >= top + 2 && y < bottom - 2) {
            float t = float(y - top - 2) / float(bottom - top - 4);
            c = mix(rgba(36, 28, 64), rgba(10, 8, 26), t);
            if (y == top + 3) c = mix(c, pal::white, 0.12f);
        } else if ((y >= top && y < top + 2) || (y >= bottom - 2 && y < bottom)) {
            c = kRule;
        } else if (y >= bottom && y < bottom + 5) {
            c = rgba(0, 0, 0, int(90 * (1 - float(y - bottom) / 5)));  // a soft shadow under the band
        }
        for (int x = 0; x < img.w; ++x) img.set(x, y, c);
    }
    return img;
}

// The button strip along the bottom: its rule is at the top, where the buttons
// sit on it; the body runs off the bottom of the window.
Image buttonStrip() {
    Image img(2048, 140);
    for (int y = 0; y < img.h; ++y) {
        Rgba c;
        if (y < 16) {
            float a = float(y) / 16.0f;
            c = rgba(0, 0, 0, int(70 * a * a));
        } else if (y < 20) {
            c = kRule;
        } else {
            c = mix(rgba(30, 24, 58), rgba(8, 6, 20), float(y - 20) / float(img.h - 20));
            if (y < 23) c = mix(c, kRule, 0.3f);
        }
        for (int x = 0; x < img.w; ++x) img.set(x, y, c);
    }
    return img;
}

// Ribbon textures: x runs along the ribbon (u), y across it (v).
Image accStreak() {
    Image img(64, 32);
    for (int y = 0; y < img.h; ++y) {
        float t = std::fabs((y + 0.5f) / img.h * 2 - 1);
        float across = t < 0.2f ? 1.0f : std::pow(std::cos((t - 0.2f) / 0.8f * kPi / 2), 1.6f);
        for (int x = 0; x < img.w; ++x) {
            float along = 0.86f + 0.14f * std::sin(2 * kPi * 2 * (x + 0.5f) / img.w + t * 3);
            img.set(x, y, rgba(255, 255, 255, int(255 * across * along)));
        }
    }
    return img;
}

Image tyreMarks() {
    Image img(64, 32);
    auto band = [](float v, float lo, float hi) {  // soft-edged stripe across the ribbon
        return std::clamp(std::min(v - lo, hi - v) / 1.5f + 0.5f, 0.0f, 1.0f);
    };
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float v = y + 0.5f;
            float a = 0;
            for (int wheel = 0; wheel < 2; ++wheel) {
                float lo = wheel ? 19.0f : 3.0f, hi = lo + 10.0f;
                float in = band(v, lo, hi);
                // Chevron tread blocks, 8 pixels apart along the ribbon.
                float phase = std::fmod(x + 0.5f + std::fabs(v - (lo + hi) / 2) * 0.8f + wheel * 4.0f, 8.0f);
                float tread = phase < 5 ? 1.0f : 0.55f;
                a = std::max(a, in * tread);
            }
            img.set(x, y, rgba(36, 36, 40, int(210 * a)));
        }
    return img;
}

// The result panel's mark of a run that beat the best score: a red ribbon
// with a gold star, on the dark bar beside the best score.
Image newBestMark(const Font& font) {
    Image img(220, 64);
    Sdf ribbon = roundRect(30, 13, 214, 51, 19);
    drawBold(img, ribbon, vgradient(13, rgba(255, 110, 90), 51, rgba(200, 30, 40)), 3, 3, 4);
    fill(img, roundRect(46, 18, 200, 23, 2.5f), rgba(255, 255, 255, 80));
    Sdf badge = star(32, 32, 28, 13, 5, -90);
    drawBold(img, badge, vgradient(4, rgba(255, 240, 110), 60, pal::gold), 3, 2, 3);
    TextStyle t;
    t.px = 24;
    t.tracking = 2;
    t.fill = solid(pal::white);
    t.outlineWidth = 2;
    t.outline = rgba(110, 10, 20);
    t.maxWidth = 150;
    drawText(img, font, "NEW BEST!", 130, 33, t);
    return img;
}

// The player's own mark, lying flat round the car's wheels: a bright oval
// ring in a cyan that no car, road marking or coin wears, outlined dark so
// that it reads on asphalt, grass, water and snow alike, and a chevron ahead
// of the car (the top of the image is the car's front); inside it the road
// shows as it is. No opponent carries it.
Image playerMarker() {
    constexpr int kSuper = 2;
    Image big(112 * kSuper, 176 * kSuper);
    const float s = kSuper, cx = 56 * s, cy = 100 * s;
    const Rgba bright = rgba(40, 235, 255);
    Sdf oval = ellipse(cx, cy, 48 * s, 68 * s);
    Sdf band = subtract(oval, offset(oval, -9 * s));
    Sdf chevron = rounded(polygon({cx - 24 * s, 26 * s, cx, 6 * s, cx + 24 * s, 26 * s, cx + 24 * s, 36 * s, cx, 17 * s,
                                   cx - 24 * s, 36 * s}),
                          1.5f * s);
    Sdf mark = unite(band, chevron);
    fill(big, outlineBand(mark, 2.5f * s), rgba(20, 16, 40, 200), s);
    fill(big, mark, bright, s);
    return downscale(big, kSuper);
}

}  // namespace

void makeRaceImages(ImageSet& set) {
    set.png("res/playerMarker.png", playerMarker());
    set.png("res/newBest.png", newBestMark(set.display()));
    set.png("res/scoreBoard.png", scoreBoard(set.display()));
    set.png("res/brake.png", pedal());
    set.png("res/coinBg.png", coinPlate());
    // The panels' backdrop, at scale 15 or 20: a 1920 x 1080 layout area or more,
    // whatever the panel's and the race layer's offsets.
    set.png("res/black.png", Image(128, 72, rgba(0, 0, 0)));
    set.png("res/blackbar.png", titleBar());
    set.png("res/buttongBg.png", buttonStrip());
    set.png("res/home.png", roundButton(pal::blue, Icon::Home, 48));
    set.png("res/resume.png", roundButton(pal::green, Icon::Play, 48));
    set.png("res/play.png", roundButton(pal::green, Icon::Play, 60));
    set.png("res/leaderboard.png", roundButton(pal::purple, Icon::Podium, 48));
    set.png("res/share.png", roundButton(pal::teal, Icon::Share, 48));
    set.png("res/star.png", roundButton(pal::orange, Icon::Star, 48));
    set.png("res/streakNew.png", accStreak());
    set.png("res/tireMarks.png", tyreMarks());
}

}  // namespace gen
