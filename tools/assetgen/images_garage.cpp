// The garage and track selection: title logo and its two orbiting figures,
// the backdrop, credits, title buttons, the carousel's buttons and plates.
#include "images_parts.h"

#include <algorithm>
#include <cmath>

namespace gen {

namespace {

// Paints the garage's and title screen's pictures from signed-distance shapes and text, then hands
// each to the ImageSet under the file name it is stored by. Pictures are built back to front:
// shadow, outline, darker lip, face, highlights, lettering, so a later fill hides the edges of the
// earlier ones and the order matters. makeGarageImages runs the private makers in turn. The logo,
// side car and name plate functions are also called from other image makers, so a change to them
// shows on the splash and the track plates too.
constexpr float kPi = 3.14159265358979f;

// The figures hang from anchor (0.6, 2.9) at scales 0.2 and 0.22 and turn
// about the anchor, feet outwards: their feet trace circles of radius
// 2.9 x height x scale around these logo points (logo pixels, y down).
constexpr float kPlayerW = 100, kPlayerH = 130, kPlayerScale = 0.2f;
// The figure sizes do two jobs: they are the canvas sizes of the two figures, and their heights
// set the loop radii in drawLogo. Changing a height resizes a loop as well.
constexpr float kAutoW = 170, kAutoH = 110, kAutoScale = 0.22f;
// The y values are written as the logo's height, 380, minus a height above its bottom edge, which
// gives 150 and 143 counted downwards.
constexpr float kLoop1X = 190, kLoop1Y = 380 - 230, kLoop2X = 335, kLoop2Y = 380 - 237;

// innerR is the track's inner edge, where the feet run. The asphalt is 14 x s wide, so its centre
// line lies 7 x s further out: an innerR of 75.4 at s = 1 gives a centre line at 82.4 and an outer
// edge at 89.4.
void drawLoop(Image& img, float cx, float cy, float innerR, float s, Rgba inside) {
    float hw = 7 * s, r = innerR + hw;
    fill(img, offset(translate(ring(cx, cy, r, hw), 0, 4 * s), 3 * s + 3 * s), pal::shadow, 6 * s);
    // One pixel larger than the hole, so the disc reaches under the asphalt and no seam shows at
    // the antialiased inner edge.
    fill(img, circle(cx, cy, innerR + 1), vgradient(cy - innerR, shade(inside, 1.35f), cy + innerR, inside));
    fill(img, ellipse(cx, cy - innerR * 0.5f, innerR * 0.7f, innerR * 0.32f), rgba(255, 255, 255, 50));
    fill(img, outlineBand(ring(cx, cy, r, hw), 3 * s), pal::ink);
    fill(img, ring(cx, cy, r, hw), pal::asphalt);
    // Dashed centre line: short arcs every 20 degrees.
    for (int i = 0; i < 18; ++i) {
        // The step is 0.349 radians and a dash covers 0.16 of it, so dash and gap come out about
        // equal once the round ends are added. Each dash is a straight capsule, short enough to
        // pass for an arc.
        float a0 = float(i) * 2 * kPi / 18, a1 = a0 + 0.16f;
        fill(img, capsule(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), 1.3f * s),
             rgba(255, 255, 255, 220));
    }
}

}  // namespace

// All measures are fractions of the box, x by w and y and radii by h, so the car stretches with
// the box while its wheels stay round.
void drawSideCar(Image& img, float x0, float y0, float w, float h, Rgba body) {
    // The wheels' lowest point lies 0.02 x h above the box's bottom: a box 104 high has wheels of
    // radius 20.8 ending 2 pixels short of it.
    float wr = 0.2f * h, wy = y0 + h - wr - 0.02f * h;
    Sdf lower = roundRect(x0 + 0.02f * w, y0 + 0.42f * h, x0 + 0.98f * w, y0 + 0.8f * h, 0.16f * h);
    // The cabin reaches down to 0.46 x h while the lower body starts at 0.42 x h. The overlap
    // joins them into one silhouette.
    Sdf cabin = rounded(polygon({x0 + 0.22f * w, y0 + 0.46f * h, x0 + 0.36f * w, y0 + 0.1f * h, x0 + 0.7f * w, y0 + 0.1f * h,
                                 x0 + 0.86f * w, y0 + 0.46f * h}),
                        0.06f * h);
    Sdf wheels = unite(circle(x0 + 0.24f * w, wy, wr), circle(x0 + 0.76f * w, wy, wr));
    Sdf shape = unite(unite(lower, cabin), wheels);
    // The whole silhouette is drawn at once so that no outline runs between cabin, body and
    // wheels. The floor of 2 pixels takes effect for cars less than 40 pixels high.
    drawBold(img, shape, vgradient(y0, shade(body, 1.3f), y0 + h, shade(body, 0.8f)), std::max(2.0f, 0.05f * h), 0.04f * h,
             0.06f * h);
    // The two windows stop at 0.52 and 0.56 of the width, and the body colour left between them
    // forms the pillar.
    Sdf windowA = rounded(polygon({x0 + 0.3f * w, y0 + 0.44f * h, x0 + 0.4f * w, y0 + 0.18f * h, x0 + 0.52f * w, y0 + 0.18f * h,
                                   x0 + 0.52f * w, y0 + 0.44f * h}),
                          0.03f * h);
    Sdf windowB = rounded(polygon({x0 + 0.56f * w, y0 + 0.44f * h, x0 + 0.56f * w, y0 + 0.18f * h, x0 + 0.67f * w, y0 + 0.18f * h,
                                   x0 + 0.78f * w, y0 + 0.44f * h}),
                          0.03f * h);
    fill(img, unite(windowA, windowB), vgradient(y0 + 0.18f * h, rgba(190, 236, 255), y0 + 0.44f * h, rgba(90, 170, 230)));
    fill(img, capsule(x0 + 0.1f * w, y0 + 0.56f * h, x0 + 0.9f * w, y0 + 0.56f * h, 0.035f * h), rgba(255, 255, 255, 150));
    fill(img, circle(x0 + 0.06f * w, y0 + 0.55f * h, 0.06f * h), pal::yellow);
    fill(img, roundRect(x0 + 0.92f * w, y0 + 0.48f * h, x0 + 0.97f * w, y0 + 0.6f * h, 0.02f * h), pal::red);
    // The silhouette was filled in the body colour, wheels included, so tyre, rim and hub are
    // painted over it last.
    for (float wx : {x0 + 0.24f * w, x0 + 0.76f * w}) {
        fill(img, circle(wx, wy, wr), rgba(34, 30, 44));
        fill(img, circle(wx, wy, wr * 0.5f), rgba(200, 204, 220));
        fill(img, circle(wx, wy, wr * 0.2f), rgba(90, 94, 110));
    }
}

// The caller supplies an image of 600 x s by 380 x s pixels; the logo maker uses s = 1 and the
// splash 1.3. The title goes on last, over whatever it overlaps.
void drawLogo(Image& img, const Font& font, float s) {
    // These are the circles the feet trace: 130 x 0.2 x 2.9 = 75.4 for the player and 110 x 0.22 x
    // 2.9 = 70.2 for the car.
    const float ph = kPlayerH * kPlayerScale * 2.9f, ah = kAutoH * kAutoScale * 2.9f;
    drawLoop(img, kLoop1X * s, kLoop1Y * s, ph * s, s, pal::green);
    // The loop centres are about 145 apart but the outer radii add up to about 174, so the tracks
    // overlap and the loop drawn second crosses over the first.
    drawLoop(img, kLoop2X * s, kLoop2Y * s, ah * s, s, pal::teal);
    // The coin and a car racing past it, right of the loops.
    drawCoin(img, 515 * s, 92 * s, 62 * s);
    // Speed lines behind the car's rear, ending at 596, 586 and 576. They start at 560, inside the
    // car's box, so the car has to be drawn after them to cover their near ends.
    for (int i = 0; i < 3; ++i) {
        float y = (188 + 16 * i) * s;
        fill(img, capsule(560 * s, y, 596 * s - 10 * s * i, y, 3.5f * s), rgba(255, 255, 255, 200));
    }
    drawSideCar(img, 420 * s, 150 * s, 150 * s, 92 * s, pal::red);
    TextStyle title;
    // Text size, shadow and width limit are whole pixels, so scaling rounds them down: at s = 1.3
    // the size 179.4 becomes 179.
    title.px = int(138 * s);
    title.tracking = 4 * s;
    title.fill = vgradient(252 * s, rgba(255, 240, 90), 360 * s, rgba(255, 142, 0));
    title.outlineWidth = 8 * s;
    title.shadowDy = int(7 * s);
    title.shadowBlur = int(4 * s);
    title.shadow = rgba(10, 6, 30, 150);
    title.maxWidth = int(560 * s);
    drawText(img, font, "LAP TAP", 300 * s, 312 * s, title);
}

namespace {

Image logo(const Font& font) {
    Image img(600, 380);
    drawLogo(img, font, 1.0f);
    return img;
}

// A helmeted driver running, facing left; feet on the bottom edge.
Image playerFigure() {
    // The shapes below use fixed pixel positions made for a 100 x 130 canvas. New values for
    // kPlayerW or kPlayerH change the canvas and the loop but do not move the drawing.
    Image img{int(kPlayerW), int(kPlayerH)};
    Sdf legs = unite(capsule(44, 96, 30, 121, 8), capsule(58, 96, 72, 118, 8));
    Sdf arms = unite(capsule(38, 72, 20, 88, 7), capsule(62, 72, 80, 62, 7));
    Sdf body = roundRect(30, 58, 70, 102, 14);
    Sdf head = circle(50, 36, 30);
    Sdf all = unite(unite(legs, arms), unite(body, head));
    // The union gives one outline around the whole runner. The parts are then filled again one by
    // one, from legs to head, to get their own colours.
    drawBold(img, all, solid(pal::blue), 4, 0, 0);
    fill(img, legs, rgba(30, 60, 150));
    fill(img, arms, pal::blue);
    fill(img, body, vgradient(58, shade(pal::blue, 1.3f), 102, pal::blue));
    fill(img, capsule(40, 80, 60, 80, 3), pal::yellow);
    fill(img, head, vgradient(6, rgba(255, 90, 80), 66, rgba(200, 30, 30)));
    // Intersecting with the head's circle keeps the stripe's ends on the helmet's curve.
    fill(img, intersect(circle(50, 36, 30), roundRect(40, 8, 58, 66, 2)), pal::white);
    fill(img, roundRect(16, 28, 50, 48, 9), rgba(30, 40, 90));
    fill(img, roundRect(20, 31, 36, 37, 3), rgba(140, 210, 255));
    // The lower shoe ends at row 129 of 130. The feet have to stay at the bottom edge, because the
    // loop radius is reckoned from the full height.
    fill(img, unite(roundRect(18, 120, 38, 129, 4), roundRect(64, 116, 84, 125, 4)), pal::ink);
    return img;
}

Image automobileFigure() {
    Image img{int(kAutoW), int(kAutoH)};
    drawSideCar(img, 8, 4, 154, 104, pal::yellow);
    return img;
}

float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Both views in one picture: the title view's sunburst on top, the garage's
// spotlit floor below (the garage slides the layer one screen up).
Image backdrop() {
    // Two views of 640 rows each. Both colours are worked out for each pixel and then blended by
    // row.
    Image img(1136, 1280);
    const float sx = 568, sy = 250;  // the burst's centre, behind the logo
    Rgba rayA = rgba(58, 40, 150), rayB = rgba(40, 26, 116), wallTop = rgba(30, 22, 86), wallLow = rgba(60, 34, 120);
    Rgba floorNear = rgba(24, 20, 60), floorFar = rgba(70, 48, 140);
    const float horizon = 640 + 330;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float ang = std::atan2(fy - sy, fx - sx);
            // The factor gives 14 light and 14 dark rays. It must be a whole number, or a seam
            // would show left of the centre, where atan2 jumps from pi to -pi.
            float k = 0.5f + 0.5f * std::sin(ang * 14);
            float edge = std::clamp((k - 0.5f) * 8 + 0.5f, 0.0f, 1.0f);  // crisp but antialiased rays
            Rgba burst = mix(rayB, rayA, edge);
            float glow = std::exp(-std::hypot(fx - sx, (fy - sy) * 1.2f) / 260.0f);
            burst = mix(burst, rgba(150, 90, 220), glow * 0.7f);
            Rgba garage;
            if (fy < horizon) {
                garage = mix(wallTop, wallLow, (fy - 640) / (horizon - 640));
            } else {
                float t = (fy - horizon) / (1280 - horizon);
                garage = mix(floorFar, floorNear, t);
                // Floor boards converging on the stage.
                float u = (fx - sx) / (0.15f + t) / 70.0f;
                // Distance to the nearest whole u, which is where a board's edge lies. Dividing by
                // 0.15 + t spaces the edges 10.5 pixels apart at the horizon and 80.5 at the
                // bottom.
                float line = std::fabs(u - std::round(u));
                // The limit shrinks as the spacing grows, from 0.2 to 0.033, which keeps a line
                // about 4 to 5 pixels wide at both ends.
                if (line < 0.04f / (0.2f + t)) garage = mix(garage, rgba(110, 80, 190), 0.5f);
            }
            float spot = std::exp(-std::pow(std::hypot((fx - sx) / 1.3f, fy - 1010) / 300.0f, 2.0f));
            // The beam's half width grows from 120 at row 640 to 568, half the image, at the
            // bottom. The smooth factor is 0 down to row 640 and so cancels the quotient further
            // up, where that half width turns negative.
            float cone = std::max(0.0f, 1 - std::fabs(fx - sx) / (120 + (fy - 640) * 0.7f)) * smooth(640, 760, fy) * 0.22f;
            garage = mix(garage, rgba(255, 220, 255), spot * 0.35f + cone);
            Rgba c = mix(burst, garage, smooth(560, 760, fy));
            // The fmod restarts the vertical term for each view, so both get their own dark
            // corners. It runs from -1 to 1, and as only its size counts, the rows on either side
            // of 640 match.
            float vig = std::hypot((fx - sx) / 568.0f, std::fmod(fy, 640.0f) / 320.0f - 1);
            // Nothing darkens within 0.7 of a view's centre; a corner, at about 1.41, keeps some
            // 66 percent of its brightness.
            img.set(x, y, shade(c, 1 - 0.35f * smooth(0.7f, 1.5f, vig)));
        }
    return img;
}

// The credits page. The garage puts the image's centre at (568, 420), over a
// black panel, with the back button at (568, 70): the card is drawn in the
// image's lower 460 rows, so it runs from just under the window's top edge
// down to just above the back button, and the rows above it are clear.
Image creditsCard(const Font& font) {
    const int w = 880, h = 560, top = 92, bottom = 552;
    Image img(w, h);
    Sdf card = roundRect(12, top, w - 12, bottom - 6, 36);
    drawBold(img, card, vgradient(top, rgba(52, 40, 118), bottom, rgba(20, 16, 52)), 5, 6, 10);
    // The border is what remains between two rounded rectangles set 5 pixels apart.
    fill(img, subtract(roundRect(24, top + 12, w - 24, bottom - 18, 28), roundRect(29, top + 17, w - 29, bottom - 23, 24)),
         pal::panel);
    // A band of light behind the title, and two cars racing towards it.
    fill(img, ellipse(w / 2.0f, top + 58, 300, 40), rgba(120, 90, 220, 60), 20);
    drawSideCar(img, 112, top + 28, 104, 64, pal::red);
    // w - 216 is the 112-pixel margin plus the car's width of 104, which mirrors the first car's
    // place.
    drawSideCar(img, w - 216, top + 28, 104, 64, pal::yellow);
    TextStyle head;
    head.px = 60;
    head.tracking = 5;
    head.fill = vgradient(top + 36, rgba(255, 240, 90), top + 92, rgba(255, 150, 0));
    head.outlineWidth = 4;
    head.shadowDy = 4;
    head.shadowBlur = 2;
    drawText(img, font, "CREDITS", w / 2.0f, top + 58, head);
    fill(img, capsule(150, top + 108, w - 150.0f, top + 108, 2), withAlpha(pal::panel, 0.7f));
    struct Line {
        const char* role;
        const char* names;
    };
    const Line lines[] = {{"GAME DESIGN", "TAVI ORLENKO"},
                          {"CODE", "PIM KASTRUP  +  JUNO HALBERG"},
                          {"ART", "LIO MARSENNE"},
                          {"SOUND AND MUSIC", "ODA VEHLMANN"}};
    TextStyle role;
    role.px = 22;
    role.tracking = 2;
    role.fill = solid(pal::panel);
    TextStyle name;
    name.px = 32;
    name.tracking = 1;
    name.fill = solid(pal::white);
    name.outlineWidth = 2;
    name.maxWidth = 760;
    // The count must match the number of entries in lines. The rows start at 234, 296, 358 and
    // 420; a fifth would start at 482, below the closing rule at 476.
    for (int i = 0; i < 4; ++i) {
        float y = top + 142 + 62.0f * float(i);
        drawText(img, font, lines[i].role, w / 2.0f, y, role);
        drawText(img, font, lines[i].names, w / 2.0f, y + 28, name);
    }
    fill(img, capsule(150, bottom - 76, w - 150.0f, bottom - 76, 2), withAlpha(pal::panel, 0.7f));
    TextStyle foot = role;
    foot.px = 22;
    foot.fill = solid(pal::yellow);
    foot.maxWidth = 760;
    drawText(img, font, "AN ORVENDA GAME - THANKS FOR PLAYING!", w / 2.0f, bottom - 50, foot);
    return img;
}

// Tall select tab standing on the bottom edge; its glow sits on top of it.
Sdf selectShape(float ox, float oy) { return roundRect(ox + 10, oy + 10, ox + 110, oy + 146, 28); }

Image selectButton(const Font& font) {
    Image img(120, 158);
    // The lip is the face moved down 6 pixels. Since the face is painted over it, only those
    // lowest rows stay visible as the button's thickness.
    Sdf face = selectShape(0, 0), lip = translate(face, 0, 6);
    Sdf whole = unite(face, lip);
    fill(img, offset(translate(whole, 0, 3), 7), pal::shadow, 6);
    fill(img, outlineBand(whole, 4), pal::ink);
    fill(img, lip, shade(pal::green, 0.62f));
    fill(img, face, vgradient(10, shade(pal::green, 1.3f), 146, pal::green));
    fill(img, intersect(ellipse(60, 40, 40, 26), offset(face, -6)), rgba(255, 255, 255, 60));
    // Both strokes share the point (52, 92), so the check mark has a round, closed corner.
    Sdf check = unite(capsule(32, 70, 52, 92, 9), capsule(52, 92, 90, 48, 9));
    fill(img, translate(check, 0, 4), withAlpha(shade(pal::green, 0.45f), 0.7f), 2);
    fill(img, check, pal::white);
    TextStyle t;
    t.px = 22;
    t.fill = solid(pal::white);
    t.outlineWidth = 2;
    t.outline = shade(pal::green, 0.4f);
    t.maxWidth = 92;
    drawText(img, font, "SELECT", 60, 124, t);
    return img;
}

Image selectGlow() {
    // The canvas is the button's 120 x 158 with 16 pixels added on every side, and the shape is
    // moved by the same 16. Glow and button therefore line up when their centres coincide.
    Image img(152, 190);
    Sdf shape = selectShape(16, 16);
    // Cutting out the middle leaves a halo from 14 pixels outside the edge to 4 inside, which
    // keeps the button's check mark and label in view.
    fill(img, subtract(offset(shape, 14), offset(shape, -4)), rgba(255, 246, 150, 130), 16);
    fill(img, outlineBand(offset(shape, 2), 3), rgba(255, 255, 210, 230));
    fill(img, intersect(offset(shape, -6), polygon({0, 40, 152, 20, 152, 60, 0, 80})), rgba(255, 255, 255, 50));
    return img;
}

// Buy button: padlock on the left, price and coin (added by the screen) right of centre.
Image carLock() {
    Image img(340, 160);
    Rgba base = rgba(234, 104, 10);
    Sdf face = roundRect(8, 10, 332, 142, 36), lip = translate(face, 0, 8);
    Sdf whole = unite(face, lip);
    fill(img, offset(translate(whole, 0, 4), 8), pal::shadow, 8);
    fill(img, outlineBand(whole, 5), pal::ink);
    fill(img, lip, shade(base, 0.6f));
    fill(img, face, vgradient(10, shade(base, 1.3f), 142, base));
    fill(img, intersect(ellipse(170, 40, 150, 28), offset(face, -6)), rgba(255, 255, 255, 60));
    fill(img, roundRect(146, 48, 312, 112, 30), rgba(80, 20, 0, 90));
    // Only the ring's upper part is kept. Its sides are centred on x = 50 and 94, 14 pixels wide,
    // exactly where the two legs carry on down into the body.
    Sdf shackle = intersect(ring(72, 62, 22, 7), polygon({30, 20, 114, 20, 114, 66, 30, 66}));
    Sdf legs = unite(roundRect(43, 58, 57, 80, 3), roundRect(87, 58, 101, 80, 3));
    Sdf body = roundRect(38, 70, 106, 124, 12);
    // The keyhole is cut out of the shape instead of painted, so the button's face shows through
    // it and the shadow below has the same hole.
    Sdf lock = subtract(unite(unite(shackle, legs), body), unite(circle(72, 92, 8), roundRect(68, 92, 76, 110, 3)));
    fill(img, translate(lock, 0, 4), withAlpha(shade(base, 0.45f), 0.7f), 2);
    fill(img, lock, pal::white);
    return img;
}

Image notEnoughCoins(const Font& font) {
    Image img(300, 92);
    // The tail starts at row 60, ten rows inside the bubble, so the two merge and share one
    // outline.
    Sdf bubble = unite(roundRect(8, 6, 292, 70, 24), rounded(polygon({132, 60, 168, 60, 150, 86}), 2));
    drawBold(img, bubble, vgradient(6, rgba(255, 96, 86), 70, rgba(206, 36, 40)), 4, 3, 5);
    TextStyle t;
    t.px = 28;
    t.fill = solid(pal::white);
    t.outlineWidth = 2;
    t.outline = rgba(110, 10, 20);
    t.maxWidth = 256;
    drawText(img, font, "NOT ENOUGH COINS!", 150, 38, t);
    return img;
}

// The carousel arrow, pointing right.
Image arrow() {
    Image img(100, 120);
    Sdf face = rounded(polygon({18, 10, 88, 56, 18, 102}), 12), lip = translate(face, 0, 7);
    Sdf whole = unite(face, lip);
    fill(img, offset(translate(whole, 0, 3), 7), pal::shadow, 6);
    fill(img, outlineBand(whole, 4), pal::ink);
    fill(img, lip, shade(pal::gold, 0.62f));
    fill(img, face, vgradient(10, rgba(255, 236, 110), 102, pal::gold));
    fill(img, intersect(offset(face, -7), polygon({0, 0, 100, 0, 100, 40, 0, 70})), rgba(255, 255, 255, 80));
    return img;
}


}  // namespace

// lockedPlate repeats this plate and badge geometry in other colours, and both leave the name to
// drawPlateName. Move the plate or badge in both, or the name will no longer fit one of them.
Image namePlate(const Font& font, int number, const char* name) {
    Image img(420, 96);
    Sdf plate = roundRect(10, 12, 410, 82, 30);
    drawBold(img, plate, vgradient(12, rgba(255, 226, 70), 82, pal::orange), 4, 5, 8);
    fill(img, roundRect(26, 18, 394, 26, 4), rgba(255, 255, 255, 90));
    Sdf badge = circle(48, 47, 27);
    fill(img, outlineBand(badge, 3), pal::ink);
    fill(img, badge, pal::navy);
    TextStyle n;
    n.px = 34;
    n.fill = solid(pal::yellow);
    drawText(img, font, std::to_string(number), 48, 47, n);
    drawPlateName(img, font, name, pal::white);
    return img;
}

void drawPlateName(Image& img, const Font& font, const char* name, Rgba colour) {
    TextStyle t;
    t.px = 44;
    t.tracking = 2;
    t.fill = solid(colour);
    t.outlineWidth = 3;
    t.outline = pal::ink;
    t.shadowDy = 3;
    t.shadowBlur = 1;
    // Centred on x = 236, a name 300 wide runs from 86 to 386, which clears the badge's outline at
    // 78 and the plate's end at 410.
    t.maxWidth = 300;
    drawText(img, font, name, 236, 48, t);
}

void makeGarageImages(ImageSet& set) {
    const Font& font = set.display();
    set.png("res/logo.png", logo(font));
    set.png("res/player.png", playerFigure());
    set.png("res/automobile.png", automobileFigure());
    // JPEG holds no transparency; the backdrop can use it because it sets every pixel to an opaque
    // colour.
    set.jpg("res/bg.jpg", backdrop(), 86);
    set.png("res/creditsText.png", creditsCard(font));
    set.png("res/credits.png", roundButton(pal::pink, Icon::Info, 48));
    set.png("res/back.png", roundButton(pal::red, Icon::Back, 48));
    set.png("res/moregame.png", roundButton(pal::red, Icon::MoreGames, 48));
    set.png("res/sounds.png", roundButton(pal::blue, Icon::SpeakerOn, 48));
    const Rgba off = rgba(128, 134, 160);
    set.png("res/musicOff.png", roundButton(off, Icon::SpeakerOff, 48));
    // The pressed look: clearly darker, so the press shows.
    set.png("res/muiscOff.png", roundButton(rgba(84, 88, 112), Icon::SpeakerOff, 48, true));
    set.png("res/selectButton.png", selectButton(font));
    set.png("res/selectButtonGlow.png", selectGlow());
    set.png("res/carLock.png", carLock());
    Image coin(44, 44);
    drawCoin(coin, 22, 21, 18.5f);
    set.png("res/buyCoin.png", coin);
    set.png("res/polygon.png", arrow());
    set.png("res/notenoughcoins.png", notEnoughCoins(font));
    // names and files are matched by index, and the badge shows index + 1: "BLUE BOLT" is at index
    // 2, gets number 3 and goes to res/thirdcar.png. Reorder both lists together.
    const char* names[] = {"SUNNY", "BUBBLES", "BLUE BOLT", "VIPER GT", "PHANTOM X"};
    const char* files[] = {"res/firstcar.png", "res/secondcar.png", "res/thirdcar.png", "res/forthcar.png", "res/fifthcar.png"};
    for (int i = 0; i < 5; ++i) set.png(files[i], namePlate(font, i + 1, names[i]));
}

}  // namespace gen
