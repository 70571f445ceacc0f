/*
 * Draws 2D images from distance functions: a shape gives the signed distance from a point to its
 * edge, negative inside, and a paint gives the colour at a point. Small functions build and
 * combine shapes, then fill samples them at pixel centres and blends the paint in by coverage.
 * Text takes another path: FreeType renders a line into a mask, which is widened for the outline
 * and blurred for the shadow before it is painted. In both, layers go down from back to front:
 * shadow, outline, face. Coordinates are pixels with y growing downwards.
 */
#include "draw_2d.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Clamps before the cast, so 300 becomes 255 instead of wrapping round, and rounds to the nearest
// value.
uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

// Alpha is mixed like the colours. Because t is clamped, a gradient keeps its end colours beyond
// its ends.
Rgba mix(Rgba a, Rgba b, float t) {
    t = clamp01(t);
    return {toByte(a.r + (b.r - a.r) * t), toByte(a.g + (b.g - a.g) * t), toByte(a.b + (b.b - a.b) * t),
            toByte(a.a + (b.a - a.a) * t)};
}

Rgba withAlpha(Rgba c, float a01) {
    c.a = toByte(a01 * 255.0f);
    return c;
}

// Up to 1, k darkens by multiplying; above 1 it moves towards white, so 1.25 goes a quarter of the
// way and 2 arrives. Alpha stays as it was.
Rgba shade(Rgba c, float k) {
    if (k <= 1) return {toByte(c.r * k), toByte(c.g * k), toByte(c.b * k), c.a};
    Rgba w = pal::white;
    w.a = c.a;
    return mix(c, w, k - 1);
}

Paint solid(Rgba c) {
    return [c](float, float) { return c; };
}

// y0 and y1 must differ, as their distance is the divisor. From 10 to 30, y = 15 gives a quarter
// of the way to bottom.
Paint vgradient(float y0, Rgba top, float y1, Rgba bottom) {
    return [=](float, float y) { return mix(top, bottom, (y - y0) / (y1 - y0)); };
}

Sdf circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf ellipse(float cx, float cy, float rx, float ry) {
    // Scaled circle distance, divided by the larger stretch so it never
    // overestimates (the block skipping in fill relies on that).
    float k = std::max(rx, ry) / std::min(rx, ry);
    return [=](float x, float y) {
        // With radii 20 and 10, a point 40 to the right of the centre has d = 1 and k = 2 and
        // gives 5, well below the true 20. Inside, the centre gives -10, its real depth.
        float d = std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f;
        return d * std::min(rx, ry) / (d > 0 ? k : 1.0f);
    };
}

// Measures to a box shrunk by the radius, then takes the radius off. For 100 by 40 with radius 10
// the half sizes are 40 and 10; the corner is 10 past both, so it gives 14.1 - 10 = 4.1 and lies
// outside. The radius must not exceed half the shorter side.
Sdf roundRect(float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return [=](float x, float y) {
        float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf capsule(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float len2 = dx * dx + dy * dy;
        // h is the nearest point's place along the segment, held to its ends, which makes the caps
        // round. If both ends coincide, it is 0 and the capsule becomes a circle.
        float h = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
        return std::hypot(px - dx * h, py - dy * h) - r;
    };
}

// Takes x and y in turn and closes the outline from the last point to the first. An empty list
// gives a huge distance everywhere, so nothing is drawn.
Sdf polygon(std::vector<float> xy) {
    return [xy = std::move(xy)](float x, float y) {
        size_t n = xy.size() / 2;
        float d = 1e30f;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
            float len2 = ex * ex + ey * ey;
            float h = len2 > 0 ? clamp01((wx * ex + wy * ey) / len2) : 0;
            d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
            // Counts the edges crossed by a ray to the right; an odd count means inside. Comparing
            // with > at both ends counts a shared corner once and skips level edges, which would
            // divide by zero. Where an outline overlaps itself, a hole can appear.
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
        }
        return inside ? -d : d;
    };
}

// The band reaches halfWidth to both sides of r: 20 and 3 cover 17 to 23.
Sdf ring(float cx, float cy, float r, float halfWidth) {
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

Sdf star(float cx, float cy, float rOuter, float rInner, int points, float rotDeg) {
    std::vector<float> xy;
    for (int i = 0; i < points * 2; ++i) {
        // The -90 turns the first tip upwards. Five points make ten corners, 36 degrees apart,
        // alternating between the outer and the inner radius.
        float a = (rotDeg - 90.0f) * kPi / 180.0f + float(i) * kPi / float(points);
        float r = (i % 2 == 0) ? rOuter : rInner;
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return polygon(std::move(xy));
}

Sdf unite(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
// Inside the result means inside a and outside b, whose sign is flipped. The larger of the two may
// fall short of the true distance but doesn't exceed it, so block skipping in fill still works.
Sdf subtract(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf intersect(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
// A positive amount grows the shape by that many pixels, a negative one shrinks it.
Sdf offset(Sdf a, float by) {
    return [a = std::move(a), by](float x, float y) { return a(x, y) - by; };
}
Sdf rounded(Sdf a, float r) { return offset(offset(std::move(a), -r), r); }
Sdf translate(Sdf a, float dx, float dy) {
    return [a = std::move(a), dx, dy](float x, float y) { return a(x - dx, y - dy); };
}
Sdf rotate(Sdf a, float cx, float cy, float deg) {
    // The sample point is turned back by the angle instead of turning the shape, hence the minus.
    // Sine and cosine are worked out once, not per pixel.
    float c = std::cos(-deg * kPi / 180.0f), s = std::sin(-deg * kPi / 180.0f);
    return [a = std::move(a), cx, cy, c, s](float x, float y) {
        float dx = x - cx, dy = y - cy;
        return a(cx + dx * c - dy * s, cy + dx * s + dy * c);
    };
}

// softness is the width of the edge ramp and must be above 0. Coverage is one half on the edge
// itself; with softness 6, a point 1.5 outside gets 0.5 - 0.25 = 0.25.
void fill(Image& img, const Sdf& shape, const Paint& paint, float softness) {
    // Blocks whose centre lies far outside are skipped and blocks deep inside
    // need no distance per pixel: shapes here are cheap, images large.
    constexpr int B = 8;
    // A pixel in a block is at most half a diagonal from the block's centre, 8 * 0.7072 = 5.66.
    // Adding the softness keeps the whole ramp out of both shortcuts.
    const float reach = B * 0.7072f + softness;
    for (int by = 0; by < img.h; by += B) {
        for (int bx = 0; bx < img.w; bx += B) {
            float dc = shape(bx + B * 0.5f, by + B * 0.5f);
            if (dc > reach) continue;
            bool deep = dc < -reach;
            for (int y = by; y < std::min(by + B, img.h); ++y) {
                for (int x = bx; x < std::min(bx + B, img.w); ++x) {
                    float cx = x + 0.5f, cy = y + 0.5f;
                    float cov = deep ? 1.0f : clamp01(0.5f - shape(cx, cy) / softness);
                    if (cov > 0) img.blend(x, y, paint(cx, cy), cov);
                }
            }
        }
    }
}

void fill(Image& img, const Sdf& shape, Rgba c, float softness) { fill(img, shape, solid(c), softness); }

// The band starts half a pixel inside the shape, so no gap shows along the face's soft edge. The
// middle stays free of ink, which would show through a translucent paint.
Sdf outlineBand(const Sdf& shape, float width) { return subtract(offset(shape, width), offset(shape, -0.5f)); }

void drawBold(Image& img, const Sdf& shape, const Paint& paint, float outline, float shadowDy, float shadowSoft) {
    // Growing the shadow by half its softness puts full coverage at the outline's edge, fading to
    // nothing shadowSoft pixels further out.
    if (shadowSoft > 0)
        fill(img, offset(translate(shape, 0, shadowDy), outline + shadowSoft * 0.5f), pal::shadow, shadowSoft);
    if (outline > 0) fill(img, outlineBand(shape, outline), pal::ink);
    fill(img, shape, paint);
}

void drawShape(Image& img, const Sdf& shape, const ShapeStyle& st) {
    if (st.shadowSoft > 0) {
        Sdf s = translate(offset(shape, st.outlineWidth), st.shadowDx, st.shadowDy);
        fill(img, offset(s, st.shadowSoft * 0.5f), st.shadow, st.shadowSoft);
    }
    // Here the outline is a whole grown shape under the face, not a band, so a translucent fill
    // lets its colour through.
    if (st.outlineWidth > 0) fill(img, offset(shape, st.outlineWidth), st.outline);
    fill(img, shape, st.fill);
}

// Each output pixel takes the strongest weighted value within the radius. The result has the size
// of the input, so the caller must leave enough empty margin for the growth.
Mask dilate(const Mask& m, float radius) {
    Mask out(m.w, m.h);
    int r = int(std::ceil(radius)) + 1;
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // The disc's rim is soft: with radius 2, a tap at distance 1.4 weighs 1, at 2 it
            // weighs 0.5, and at 3 it is dropped.
            float w = clamp01(radius + 0.5f - std::hypot(float(dx), float(dy)));
            if (w > 0) taps.push_back({dx, dy, w});
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (const Tap& t : taps) {
                float v = m.at(x + t.dx, y + t.dy) * t.w;
                if (v > best) best = v;
                // Coverage doesn't go above 1, so no later tap can improve on it.
                if (best >= 1) break;
            }
            out.v[size_t(y) * m.w + x] = best;
        }
    return out;
}

// Three box averages in a row come close to a Gaussian blur. Each spreads by radius, so the result
// reaches 3 * radius beyond the ink, the margin drawText reserves.
Mask blur(const Mask& m, int radius) {
    if (radius <= 0) return m;
    Mask a = m, b(m.w, m.h);
    const float norm = 1.0f / float(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        // Rows go from a to b, then columns from b back to a, so each pass ends in a. Splitting
        // the box this way costs two short sums per pixel instead of a full square.
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += a.at(x + k, y);
                b.v[size_t(y) * m.w + x] = s * norm;
            }
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += b.at(x, y + k);
                a.v[size_t(y) * m.w + x] = s * norm;
            }
    }
    return a;
}

void paintMask(Image& img, const Mask& m, int ox, int oy, const Paint& paint) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float c = m.v[size_t(y) * m.w + x];
            // The paint is asked at image coordinates, so a gradient lines up with the picture and
            // not with the mask.
            if (c > 0) img.blend(ox + x, oy + y, paint(ox + x + 0.5f, oy + y + 0.5f), c);
        }
}

struct Font::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
    if (!std::filesystem::exists(path))
        throw std::runtime_error("font " + path + " is missing (the font part of the generator writes it first)");
    if (FT_Init_FreeType(&impl_->lib)) throw std::runtime_error("FreeType failed to start");
    if (FT_New_Face(impl_->lib, path.c_str(), 0, &impl_->face)) {
        // A constructor that throws doesn't get its destructor run, so the library is released by
        // hand here.
        FT_Done_FreeType(impl_->lib);
        throw std::runtime_error("font " + path + " cannot be read by FreeType");
    }
}

Font::~Font() {
    // The face belongs to the library, so it goes first.
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->lib);
}

// Renders the line and takes the mask's width, so measuring can't disagree with drawing, at the
// price of a full render.
int Font::width(const std::string& text, int px, float tracking) const {
    return render(text, px, 0, tracking).w;
}

// The height comes from the font's metrics and the width from the glyphs. Text is read byte by
// byte, each byte being one character code.
Mask Font::render(const std::string& text, int px, int pad, float tracking) const {
    FT_Face f = impl_->face;
    // The face keeps the last size set, so each render sets its own. The 0 makes the width follow
    // the height.
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(px));
    // FreeType gives these in 64ths of a pixel, and the descender is negative below the baseline.
    int ascent = int(f->size->metrics.ascender >> 6);
    int descent = int(-(f->size->metrics.descender >> 6));
    // First pass: the pen's extent, so the mask fits the line exactly.
    auto walk = [&](auto&& glyph) {
        float pen = 0;
        FT_UInt prev = 0;
        for (unsigned char ch : text) {
            FT_UInt gi = FT_Get_Char_Index(f, ch);
            if (prev && gi && FT_HAS_KERNING(f)) {
                FT_Vector k;
                FT_Get_Kerning(f, prev, gi, FT_KERNING_DEFAULT, &k);
                pen += float(k.x) / 64.0f;
            }
            // Each load overwrites the face's single glyph slot, so the callback has to use the
            // bitmap at once. A glyph that fails to load is skipped and doesn't move the pen.
            if (FT_Load_Glyph(f, gi, FT_LOAD_RENDER)) continue;
            glyph(pen, f->glyph);
            pen += float(f->glyph->advance.x) / 64.0f + tracking;
            prev = gi;
        }
        return pen - tracking;
    };
    int minX = 0, maxX = 0;
    walk([&](float pen, FT_GlyphSlot g) {
        // A glyph may start left of the pen, which makes minX negative; the second pass shifts
        // everything right by that amount.
        minX = std::min(minX, int(std::floor(pen)) + g->bitmap_left);
        maxX = std::max(maxX, int(std::floor(pen)) + g->bitmap_left + int(g->bitmap.width));
    });
    Mask m(maxX - minX + 2 * pad, ascent + descent + 2 * pad);
    walk([&](float pen, FT_GlyphSlot g) {
        int ox = int(std::floor(pen)) + g->bitmap_left - minX + pad;
        // bitmap_top counts upwards from the baseline. With pad 4, ascent 20 and top 15, the glyph
        // starts at row 9.
        int oy = pad + ascent - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                int x = ox + int(c), y = oy + int(r);
                if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
                // Rows are pitch bytes apart, which can be more than the glyph's width.
                float v = g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c] / 255.0f;
                float& d = m.v[size_t(y) * m.w + x];
                // Neighbouring glyphs may overlap; the larger value keeps one from erasing the
                // other's edge.
                d = std::max(d, v);
            }
    });
    return m;
}

void drawText(Image& img, const Font& font, const std::string& text, float cx, float cy, TextStyle st) {
    // Shrinks the text a pixel at a time until it fits, but stops at 6 even if it is still too
    // wide. The style is passed by value, so the caller's size stays.
    if (st.maxWidth > 0)
        while (st.px > 6 && font.width(text, st.px, st.tracking) > st.maxWidth) --st.px;
    // Leaves room for outline, blur and shadow shift, which would otherwise be cut at the mask's
    // border. Outline 3, blur 2 and shift 4 give 3 + 6 + 4 + 2 = 15.
    int pad = int(std::ceil(st.outlineWidth)) + 3 * st.shadowBlur + std::abs(st.shadowDy) + 2;
    Mask m = font.render(text, st.px, pad, st.tracking);
    // Centre by the letters' ink, not the line box, so caps sit where asked.
    int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.v[size_t(y) * m.w + x] > 0.05f) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Text without ink, such as spaces, has no box to centre and draws nothing.
    if (x1 < 0) return;
    // Ink in columns 10 to 29 has its middle at 20, so for cx = 100 the mask starts at 80.
    int ox = int(std::lround(cx - (x0 + x1 + 1) * 0.5f));
    int oy = int(std::lround(cy - (y0 + y1 + 1) * 0.5f));
    Mask outlined = st.outlineWidth > 0 ? dilate(m, st.outlineWidth) : m;
    // The shadow is made from the outlined letters, so it follows their full silhouette.
    if (st.shadowBlur > 0) paintMask(img, blur(outlined, st.shadowBlur), ox, oy + st.shadowDy, solid(st.shadow));
    if (st.outlineWidth > 0) paintMask(img, outlined, ox, oy, solid(st.outline));
    paintMask(img, m, ox, oy, st.fill);
}

// Each k by k block becomes one pixel. Sizes round down, so a width of 101 with k = 2 gives 50 and
// the last column is dropped.
Image downscale(const Image& img, int k) {
    Image out(img.w / k, img.h / k);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            // Average in premultiplied form so transparent pixels add no colour.
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i) {
                    Rgba c = img.get(x * k + i, y * k + j);
                    float al = c.a / 255.0f;
                    r += c.r * al;
                    g += c.g * al;
                    b += c.b * al;
                    a += al;
                }
            // Colour is divided by the summed alpha, alpha by all samples. Two opaque red and two
            // clear pixels give pure red at alpha 128, not a darkened red.
            if (a > 0) out.set(x, y, {toByte(r / a), toByte(g / a), toByte(b / a), toByte(a / float(k * k) * 255.0f)});
        }
    return out;
}

Image mirrored(const Image& img) {
    Image out(img.w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) out.set(img.w - 1 - x, y, img.get(x, y));
    return out;
}

// Blends over what is there, with opacity weakening the source further. Clear pixels are skipped.
void blit(Image& dst, const Image& src, int ox, int oy, float opacity) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            Rgba c = src.get(x, y);
            if (c.a) dst.blend(ox + x, oy + y, c, opacity);
        }
}

}  // namespace gen
