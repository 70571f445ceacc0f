// 2D drawing for the generator's images: shapes as signed distance functions
// (negative inside, in pixels), antialiased fills with outline and soft drop
// shadow, coverage masks, and text set with FreeType from our own fonts.
//
// Image coordinates: pixels, origin at the top-left corner, y down; a pixel's
// centre is at (x + 0.5, y + 0.5).
#pragma once

#include "gen.h"

#include <functional>
#include <memory>
#include <string>

namespace gen {

using Sdf = std::function<float(float x, float y)>;
using Paint = std::function<Rgba(float x, float y)>;

inline Rgba rgba(int r, int g, int b, int a = 255) { return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }
Rgba mix(Rgba a, Rgba b, float t);
Rgba withAlpha(Rgba c, float a01);
Rgba shade(Rgba c, float k);  // k < 1 darker, k > 1 lighter (towards white)

// The game's palette: one set of colours for every image.
namespace pal {
inline const Rgba ink = rgba(38, 22, 58);        // outlines
inline const Rgba shadow = rgba(10, 6, 30, 110);  // drop shadows
inline const Rgba white = rgba(255, 255, 255);
inline const Rgba cream = rgba(255, 247, 226);
inline const Rgba yellow = rgba(255, 204, 0);
inline const Rgba gold = rgba(255, 176, 0);
inline const Rgba orange = rgba(255, 132, 20);
inline const Rgba panel = rgba(211, 111, 0);  // the panels' text colour
inline const Rgba red = rgba(236, 62, 56);
inline const Rgba pink = rgba(240, 84, 160);
inline const Rgba purple = rgba(134, 78, 214);
inline const Rgba blue = rgba(36, 138, 240);
inline const Rgba teal = rgba(0, 176, 186);
inline const Rgba green = rgba(70, 196, 70);
inline const Rgba navy = rgba(26, 30, 64);
inline const Rgba asphalt = rgba(70, 74, 92);
}  // namespace pal

Paint solid(Rgba c);
Paint vgradient(float y0, Rgba top, float y1, Rgba bottom);

// Signed distance primitives.
Sdf circle(float cx, float cy, float r);
Sdf ellipse(float cx, float cy, float rx, float ry);  // approximate distance
Sdf roundRect(float x0, float y0, float x1, float y1, float radius);
Sdf capsule(float ax, float ay, float bx, float by, float r);  // a thick line with round ends
Sdf polygon(std::vector<float> xy);                            // x0, y0, x1, y1, ... any simple polygon
Sdf ring(float cx, float cy, float r, float halfWidth);
Sdf star(float cx, float cy, float rOuter, float rInner, int points, float rotDeg = 0);
Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
Sdf offset(Sdf a, float by);  // grow (by > 0) or shrink
Sdf rounded(Sdf a, float r) ;  // shrink then grow: rounds corners by r
Sdf translate(Sdf a, float dx, float dy);
Sdf rotate(Sdf a, float cx, float cy, float deg);  // clockwise on screen

// Antialiased fill of the shape's inside; softness widens the edge ramp.
void fill(Image& img, const Sdf& shape, const Paint& paint, float softness = 1.0f);
void fill(Image& img, const Sdf& shape, Rgba c, float softness = 1.0f);

// The common look of the game's bold shapes: a soft shadow below, a dark
// outline around, then the fill.
struct ShapeStyle {
    Paint fill = solid(pal::white);
    Rgba outline = pal::ink;
    float outlineWidth = 0;
    Rgba shadow = pal::shadow;
    float shadowDx = 0, shadowDy = 0, shadowSoft = 0;  // shadowSoft 0 = no shadow
};
void drawShape(Image& img, const Sdf& shape, const ShapeStyle& style);

// A band just outside the shape, overlapping it by half a pixel so an opaque
// fill leaves no seam and a translucent one does not show the outline through.
Sdf outlineBand(const Sdf& shape, float width);
// The bold look in one call: soft shadow shifted down, ink outline, fill.
void drawBold(Image& img, const Sdf& shape, const Paint& paint, float outline, float shadowDy, float shadowSoft);

// A coverage mask (0..1 per pixel), used for text.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int width, int height) : w(width), h(height), v(size_t(width) * height, 0.0f) {}
    float at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : v[size_t(y) * w + x]; }
};
Mask dilate(const Mask& m, float radius);  // grows by up to `radius` pixels (soft edge)
Mask blur(const Mask& m, int radius);      // three box passes
// Composite the mask with its top-left corner at (ox, oy).
void paintMask(Image& img, const Mask& m, int ox, int oy, const Paint& paint);

// A TrueType face from our font files. Throws std::runtime_error with the
// path when the file is missing or FreeType rejects it.
class Font {
public:
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Renders one line at `px` pixels per em. The mask is padded by `pad`
    // pixels on every side; `tracking` adds pixels between letters.
    Mask render(const std::string& text, int px, int pad = 0, float tracking = 0) const;
    int width(const std::string& text, int px, float tracking = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The styled text of the game: shadow, outline, fill; centred on (cx, cy)
// by the ink of the letters. The size shrinks until the text fits maxWidth.
struct TextStyle {
    int px = 40;
    float tracking = 0;
    Paint fill = solid(pal::white);
    Rgba outline = pal::ink;
    float outlineWidth = 0;
    Rgba shadow = pal::shadow;
    int shadowDy = 0, shadowBlur = 0;  // 0 blur = no shadow
    int maxWidth = 0;                  // 0 = no limit
};
void drawText(Image& img, const Font& font, const std::string& text, float cx, float cy, TextStyle style);

// Box downscale by an integer factor (supersampled drawing).
Image downscale(const Image& img, int factor);
// Mirror horizontally.
Image mirrored(const Image& img);
// Copies src onto dst with its top-left corner at (ox, oy), source-over.
void blit(Image& dst, const Image& src, int ox, int oy, float opacity = 1.0f);

}  // namespace gen
