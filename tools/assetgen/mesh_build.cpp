/*
 * Turns corner points into flat-shaded triangle meshes and paints the swatch textures they sample.
 * The larger solids break down into quads, triangles and fans, so vertices are appended only in
 * tri and in the four-uv quad, which apply the current transform first. Shapes pile up in one mesh
 * until take hands it over. The palette half is separate: paint writes a swatch's pixels, and uv
 * gives the coordinates to pass to the shape calls.
 */
#include "mesh_build.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gen {

void MeshBuilder::tri(vec3 a, vec3 b, vec3 c, vec2 ua, vec2 ub, vec2 uc) {
    glm::vec4 pa = xf_ * glm::vec4(a, 1), pb = xf_ * glm::vec4(b, 1), pc = xf_ * glm::vec4(c, 1);
    vec3 A(pa), B(pb), C(pc);
    // Taken from the transformed corners, so the normal turns with the model and needs no matrix
    // of its own.
    vec3 n = glm::cross(B - A, C - A);
    float len = glm::length(n);
    if (len < 1e-12f) return;  // degenerate: nothing to light or see
    n /= len;
    // Indices are 16 bits wide; checking before the first append leaves the mesh whole when this
    // throws.
    if (mesh_.vertices.size() + 3 > 65535) throw std::runtime_error("model has too many vertices");
    const vec3* p[3] = {&A, &B, &C};
    const vec2* u[3] = {&ua, &ub, &uc};
    for (int i = 0; i < 3; ++i) {
        eng::MeshVertex v{};
        for (int k = 0; k < 3; ++k) {
            v.pos[k] = (*p[i])[k];
            v.normal[k] = n[k];
        }
        v.uv[0] = u[i]->x;
        v.uv[1] = u[i]->y;
        mesh_.indices.push_back(uint16_t(mesh_.vertices.size()));
        mesh_.vertices.push_back(v);
    }
}

void MeshBuilder::quad(vec3 a, vec3 b, vec3 c, vec3 d, vec2 uv) { quad(a, b, c, d, uv, uv, uv, uv); }

void MeshBuilder::quad(vec3 a, vec3 b, vec3 c, vec3 d, vec2 ua, vec2 ub, vec2 uc, vec2 ud) {
    // Share the four corners between the two triangles; a slightly bent quad
    // still gets one normal per triangle, which is what flat shading wants.
    glm::vec4 pa = xf_ * glm::vec4(a, 1), pb = xf_ * glm::vec4(b, 1), pc = xf_ * glm::vec4(c, 1),
              pd = xf_ * glm::vec4(d, 1);
    vec3 A(pa), B(pb), C(pc), D(pd);
    // The cross product of the diagonals gives one normal for all four corners. For the unit
    // square (0,0), (1,0), (1,1), (0,1) in the xy plane it is (1,1,0) x (-1,1,0) = (0,0,2), facing
    // +z.
    vec3 n = glm::cross(C - A, D - B);
    float len = glm::length(n);
    if (len < 1e-12f) return;
    n /= len;
    if (mesh_.vertices.size() + 4 > 65535) throw std::runtime_error("model has too many vertices");
    uint16_t base = uint16_t(mesh_.vertices.size());
    const vec3* p[4] = {&A, &B, &C, &D};
    const vec2* u[4] = {&ua, &ub, &uc, &ud};
    for (int i = 0; i < 4; ++i) {
        eng::MeshVertex v{};
        for (int k = 0; k < 3; ++k) {
            v.pos[k] = (*p[i])[k];
            v.normal[k] = n[k];
        }
        v.uv[0] = u[i]->x;
        v.uv[1] = u[i]->y;
        mesh_.vertices.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) mesh_.indices.push_back(uint16_t(base + i));
}

// The test uses the corners before the transform, so dir is in model space too. A face edge-on to
// dir keeps the order given.
void MeshBuilder::triToward(vec3 a, vec3 b, vec3 c, vec3 dir, vec2 uv) {
    if (glm::dot(glm::cross(b - a, c - a), dir) >= 0)
        tri(a, b, c, uv);
    else
        tri(a, c, b, uv);
}

void MeshBuilder::quadToward(vec3 a, vec3 b, vec3 c, vec3 d, vec3 dir, vec2 uv) {
    if (glm::dot(glm::cross(c - a, d - b), dir) >= 0)
        quad(a, b, c, d, uv);
    else
        quad(d, c, b, a, uv);
}

// Fewer than three points add nothing; five points give three triangles.
void MeshBuilder::polygon(const std::vector<vec3>& p, vec2 uv) {
    for (size_t i = 1; i + 1 < p.size(); ++i) tri(p[0], p[i], p[i + 1], uv);
}

void MeshBuilder::hexa(const vec3 b[4], const vec3 t[4], const vec2 faceUv[6]) {
    // Reversed, because the corners run counter-clockwise from above and this face must look down.
    quad(b[3], b[2], b[1], b[0], faceUv[0]);
    quad(t[0], t[1], t[2], t[3], faceUv[1]);
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        quad(b[i], b[j], t[j], t[i], faceUv[2 + i]);
    }
}

// lo must not exceed hi on any axis: swapping one pair would turn the faces inside out.
void MeshBuilder::box(vec3 lo, vec3 hi, vec2 uv) {
    vec3 b[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    vec3 t[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Listed counter-clockwise seen from +y: (lo,lo) -> (lo,hi) -> (hi,hi) -> (hi,lo).
    vec3 bb[4] = {b[0], b[3], b[2], b[1]};
    vec3 tt[4] = {t[0], t[3], t[2], t[1]};
    vec2 uvs[6] = {uv, uv, uv, uv, uv, uv};
    hexa(bb, tt, uvs);
}

void MeshBuilder::cylinder(vec3 p0, vec3 p1, float r, int n, vec2 sideUv, vec2 capUv, float phase) {
    cone(p0, p1, r, r, n, sideUv, capUv, phase);
}

void MeshBuilder::cone(vec3 p0, vec3 p1, float r0, float r1, int n, vec2 sideUv, vec2 capUv, float phase,
                       bool capAtP1) {
    vec3 axis = glm::normalize(p1 - p0);
    // A helper nearly parallel to the axis would make the cross product almost zero, so steep axes
    // use x instead of y.
    vec3 helper = std::fabs(axis.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    vec3 u = glm::normalize(glm::cross(helper, axis));
    // u, w and axis are right-handed, so rising angles run counter-clockwise seen from beyond p1,
    // which makes the side faces look outwards.
    vec3 w = glm::cross(axis, u);
    std::vector<vec3> ring0, ring1;
    for (int i = 0; i < n; ++i) {
        float a = phase + 2.0f * float(M_PI) * float(i) / float(n);
        vec3 d = u * std::cos(a) + w * std::sin(a);
        ring0.push_back(p0 + d * r0);
        ring1.push_back(p1 + d * r1);
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (r1 > 0)
            quad(ring0[i], ring0[j], ring1[j], ring1[i], sideUv);
        else
            tri(ring0[i], ring0[j], p1, sideUv);
    }
    // The ring is reversed so that this cap faces away from p1.
    std::vector<vec3> cap0(ring0.rbegin(), ring0.rend());
    polygon(cap0, capUv);
    if (r1 > 0 && capAtP1) polygon(ring1, capUv);
}

eng::MeshData MeshBuilder::take() {
    eng::MeshData out = std::move(mesh_);
    // The builder can start another model after this, but its transform stays set.
    mesh_ = {};
    out.computeBounds();
    return out;
}

void Palette::fill(int cell, Rgba c) {
    paint(cell, [&](float, float) { return c; });
}

void Palette::fillNoise(int cell, Rgba c, int amp, uint64_t seed) {
    Rng rng(seed);
    int cx = (cell % cols_) * cell_, cy = (cell / cols_) * cell_;
    for (int y = 0; y < cell_; ++y)
        for (int x = 0; x < cell_; ++x) {
            // One offset serves all three channels, so the noise shifts brightness rather than
            // tint, except where a channel clamps.
            int d = int(rng.range(float(-amp), float(amp)));
            auto ch = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + d, 0, 255)); };
            img_.set(cx + x, cy + y, {ch(c.r), ch(c.g), ch(c.b), c.a});
        }
}

void Palette::paint(int cell, const std::function<Rgba(float, float)>& f) {
    if (cell < 0 || cell >= cols_ * rows_) throw std::runtime_error("palette cell out of range");
    // Cells count along rows: with 8 columns, cell 10 is column 2, row 1.
    int cx = (cell % cols_) * cell_, cy = (cell / cols_) * cell_;
    for (int y = 0; y < cell_; ++y)
        for (int x = 0; x < cell_; ++x)
            img_.set(cx + x, cy + y, f((float(x) + 0.5f) / float(cell_), (float(y) + 0.5f) / float(cell_)));
}

vec2 Palette::uv(int cell) const { return uvIn(cell, 0.5f, 0.5f); }

vec2 Palette::uvIn(int cell, float fx, float fy) const {
    // Stay two pixels inside the swatch so filtering never reaches a neighbour.
    float margin = 2.0f / float(cell_);
    // Needs cells of at least 4 pixels, or the limits cross. With 32-pixel cells in 8 columns,
    // cell 10 at fx = 0 clamps to 0.0625, giving x = 66 of 256, two pixels past the swatch's edge
    // at 64.
    fx = std::clamp(fx, margin, 1 - margin);
    fy = std::clamp(fy, margin, 1 - margin);
    float x = (float(cell % cols_) + fx) * float(cell_);
    float y = (float(cell / cols_) + fy) * float(cell_);
    return {x / float(img_.w), y / float(img_.h)};
}

Rgba rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

Rgba mixRgb(Rgba a, Rgba b, float t) {
    auto m = [&](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace gen
