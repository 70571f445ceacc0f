// Building blocks for the generator's models: a flat-shaded mesh builder and
// palette textures.
//
// Every face gets its own vertices and one normal, so the engine's per-vertex
// lighting comes out flat. Texture coordinates follow the image as stored:
// (0, 0) is the top-left pixel, v grows downwards.
#pragma once

#include "gen.h"

#include "engine/c3b.h"

#include <glm/glm.hpp>

#include <functional>
#include <vector>

namespace gen {

using glm::vec2;
using glm::vec3;

class MeshBuilder {
public:
    // Triangle a, b, c counter-clockwise seen from outside.
    void tri(vec3 a, vec3 b, vec3 c, vec2 ua, vec2 ub, vec2 uc);
    void tri(vec3 a, vec3 b, vec3 c, vec2 uv) { tri(a, b, c, uv, uv, uv); }
    // Quad a, b, c, d counter-clockwise seen from outside (planar or nearly).
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, vec2 uv);
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, vec2 ua, vec2 ub, vec2 uc, vec2 ud);
    // The same, turned if need be so the face looks towards `dir`.
    void triToward(vec3 a, vec3 b, vec3 c, vec3 dir, vec2 uv);
    void quadToward(vec3 a, vec3 b, vec3 c, vec3 d, vec3 dir, vec2 uv);
    // Convex polygon, counter-clockwise seen from outside, fanned from p[0].
    void polygon(const std::vector<vec3>& p, vec2 uv);

    // A six-faced solid from its eight corners: bottom face b[0..3] and top
    // face t[0..3], both listed counter-clockwise seen from above, b[i] below
    // t[i]. One uv per face: bottom, top, then the sides b0-b1, b1-b2, ...
    void hexa(const vec3 b[4], const vec3 t[4], const vec2 faceUv[6]);
    void box(vec3 lo, vec3 hi, vec2 uv);
    // A prism around an axis: an n-gon of radius r from p0 to p1, with caps.
    void cylinder(vec3 p0, vec3 p1, float r, int n, vec2 sideUv, vec2 capUv, float phase = 0);
    // A cone or truncated cone (r1 may be 0) from p0 (radius r0) to p1;
    // without its cap at p1 where another face closes it there.
    void cone(vec3 p0, vec3 p1, float r0, float r1, int n, vec2 sideUv, vec2 capUv, float phase = 0,
              bool capAtP1 = true);

    // Applies a transform to every vertex added from now on (positions and
    // normals; the transform must be a rotation, translation and positive scale).
    void setTransform(const glm::mat4& m) { xf_ = m; }
    void resetTransform() { xf_ = glm::mat4(1.0f); }
    const glm::mat4& transform() const { return xf_; }

    size_t vertexCount() const { return mesh_.vertices.size(); }
    eng::MeshData take();

private:
    eng::MeshData mesh_;
    glm::mat4 xf_{1.0f};
};

// A texture made of square swatches in a grid. Flat swatches keep their colour
// exactly under JPEG (each is a whole number of 16x16 blocks) and under
// filtering, so models put their uvs at swatch centres.
class Palette {
public:
    Palette(int cols, int rows, int cellPx) : cols_(cols), rows_(rows), cell_(cellPx), img_(cols * cellPx, rows * cellPx, {0, 0, 0, 255}) {}
    void fill(int cell, Rgba c);
    // Fills a swatch with per-pixel noise around c (amplitude in 0..255).
    void fillNoise(int cell, Rgba c, int amp, uint64_t seed);
    // Custom painter for a swatch: f(x, y) with x, y in 0..1 across the cell.
    void paint(int cell, const std::function<Rgba(float, float)>& f);
    vec2 uv(int cell) const;
    // A point inside a swatch at (fx, fy) in 0..1, kept off the border.
    vec2 uvIn(int cell, float fx, float fy) const;
    const Image& image() const { return img_; }

private:
    int cols_, rows_, cell_;
    Image img_;
};

Rgba rgb(int r, int g, int b);
Rgba mixRgb(Rgba a, Rgba b, float t);

}  // namespace gen
