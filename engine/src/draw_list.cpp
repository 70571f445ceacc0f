#include "engine/draw_list.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

// A fast hash of what an item draws (not for anything adversarial).
struct Hasher {
    uint64_t h = 0x243F6A8885A308D3ull;
    void word(uint64_t w) {
        // The multiplier is odd, so different words stay different here; the rotation then brings
        // high bits down for the next multiplication to spread.
        h ^= w * 0x9E3779B97F4A7C15ull;
        h = (h << 29 | h >> 35) * 0xBF58476D1CE4E5B9ull;
    }
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            // memcpy, because the data need not be aligned for a 64-bit read.
            std::memcpy(&w, p, 8);
            word(w);
        }
        // Starts from the number of bytes left (0 to 7), so a short tail differs from the same
        // tail with zero bytes before it. Three bytes aa bb cc become 03aabbcc; seven still fit in
        // the word.
        uint64_t tail = n;
        for (size_t i = 0; i < n; ++i) tail = tail << 8 | p[i];
        word(tail);
    }
    template <class T>
    void value(const T& v) {
        // Hashes the raw bytes, so T must have no padding. 0.0 and -0.0 hash differently, which at
        // worst makes equal items look changed.
        bytes(&v, sizeof v);
    }
};

// Corner `i` (0 to 7) of the box `lo`-`hi`, a point.
Vec4 boxCorner(const Vec3& lo, const Vec3& hi, int i) {
    return Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1);
}

// Allows a thousandth for rounding in the matrix work. A NaN fails the comparison, here and in
// near().
bool whole(float f) { return std::fabs(f - std::round(f)) < 1e-3f; }
bool near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

}  // namespace

// Corners run (0,0), (w,0), (0,h), (w,h), as addQuad lays them out; the two triangles share the
// edge from corner 1 to corner 2.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// Tells whether each quad maps one texel onto one pixel. One quad that fails makes the answer
// false for the whole set. Positions are measured from the view's own corner, so the view's x and
// y play no part.
bool quadsShowTexelsOneToAPixel(const Mat4& viewProj, const FlatVertex* v, int vertexCount, const uint16_t* idx,
                                int indexCount, int texWidth, int texHeight, const PixelRect& view) {
    // Four vertices and six indices a quad: 8 vertices must come with 12 indices.
    if (vertexCount <= 0 || vertexCount % 4 != 0 || indexCount != vertexCount / 4 * 6) return false;
    for (int q = 0; q < vertexCount / 4; ++q) {
        for (int k = 0; k < 6; ++k)
            if (idx[q * 6 + k] != q * 4 + kQuadIndices[k]) return false;
        const FlatVertex* c = v + q * 4;
        float px[4], py[4];
        for (int k = 0; k < 4; ++k) {
            Vec4 p = viewProj * Vec4(c[k].x, c[k].y, c[k].z, 1);
            // Written as a negation so that a NaN w is refused too, along with points at or behind
            // the eye.
            if (!(p.w > 1e-6f)) return false;
            px[k] = (p.x / p.w * 0.5f + 0.5f) * float(view.w);
            py[k] = (p.y / p.w * 0.5f + 0.5f) * float(view.h);
        }
        // Upright, on whole pixels.
        if (!near(px[0], px[2]) || !near(px[1], px[3]) || !near(py[0], py[1]) || !near(py[2], py[3])) return false;
        if (!whole(px[0]) || !whole(px[1]) || !whole(py[0]) || !whole(py[2])) return false;
        // Texture coordinates along the same axes, from texel edges, a texel a pixel.
        if (!near(c[2].u, c[0].u) || !near(c[1].v, c[0].v) || !near(c[3].u, c[1].u) || !near(c[3].v, c[2].v))
            return false;
        // Only corner 0 is tested for a texel edge. The far edges follow, because the size in
        // texels must equal a size in whole pixels.
        if (!whole(c[0].u * float(texWidth)) || !whole(c[0].v * float(texHeight))) return false;
        // A quad 64 pixels wide showing u from 0 to 0.25 of a 256-texel texture gives du = 64 and
        // passes; 32 pixels wide, it fails. The signs are dropped below, so mirrored quads pass
        // too.
        float du = (c[1].u - c[0].u) * float(texWidth), dv = (c[2].v - c[0].v) * float(texHeight);
        if (!near(std::fabs(px[1] - px[0]), std::fabs(du)) || !near(std::fabs(py[2] - py[0]), std::fabs(dv)))
            return false;
    }
    return true;
}

std::vector<bool> texelsAmidOneColour(const ImageRgba& image) {
    const int w = image.width, h = image.height;
    if (w < 3 || h < 3 || image.pixels.size() != size_t(w) * size_t(h) * 4) return {};
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    std::memcpy(px.data(), image.pixels.data(), px.size() * 4);
    // Along each row first: a texel and its left and right neighbours.
    std::vector<uint8_t> rowAlike(px.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            rowAlike[i] = px[i - 1] == px[i] && px[i + 1] == px[i];
        }
    std::vector<bool> out(px.size(), false);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x), up = i - size_t(w), down = i + size_t(w);
            out[i] = rowAlike[i] && rowAlike[up] && rowAlike[down] && px[up] == px[i] && px[down] == px[i];
        }
    return out;
}

std::vector<Vec2> pointsSampled(const MeshData& mesh) {
    std::vector<Vec2> points;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const float* uv = mesh.vertices[mesh.indices[i]].uv;
        for (size_t k = 1; k < 3; ++k) {
            const float* other = mesh.vertices[mesh.indices[i + k]].uv;
            if (other[0] != uv[0] || other[1] != uv[1]) return {};
        }
        points.emplace_back(uv[0], uv[1]);
    }
    auto less = [](const Vec2& a, const Vec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::sort(points.begin(), points.end(), less);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// A point's texel is floor(u * width): the bilinear filter reads it and a
// neighbour, and a hair's shift of the point (interpolating one value across
// a triangle) moves neither beyond the eight round it.
bool pointsLieAmidOneColour(const std::vector<Vec2>& points, const std::vector<bool>& amid, int width,
                            int height) {
    if (points.empty() || amid.size() != size_t(width) * size_t(height)) return false;
    for (const Vec2& p : points) {
        const float x = std::floor(p.x * float(width)), y = std::floor(p.y * float(height));
        if (!(x >= 0 && y >= 0 && x < float(width) && y < float(height))) return false;
        if (!amid[size_t(y) * size_t(width) + size_t(x)]) return false;
    }
    return true;
}

void DrawList::clear() {
    items_.clear();
    cameras_.clear();
    models_.clear();
    vertices_.clear();
    indices_.clear();
    narrow_.clear();
    hullVertices_.clear();
    camera_ = 0;
    sheet_ = 0;
    globalZ_ = 0;
    source_ = 0;
    sourceItems_ = 0;
    modelCount_ = 0;
    sorted_ = described_ = false;
    leaveOutOverModels_ = false;
    // Boxes of models not drawn (or not drawn in part) last frame are let go.
    ++frame_;
    for (auto it = partBoxes_.begin(); it != partBoxes_.end();)
        it = it->second.frame + 1 < frame_ ? partBoxes_.erase(it) : std::next(it);
    for (auto it = modelBoxes_.begin(); it != modelBoxes_.end();)
        it = it->second.frame + 1 < frame_ ? modelBoxes_.erase(it) : std::next(it);
}

// The first camera added after clear() gets index 0. Director::visit counts on that when it draws
// overlays through the default camera.
int DrawList::addCamera(const Mat4& viewProj) {
    cameras_.push_back(viewProj);
    return int(cameras_.size()) - 1;
}

// The reference holds only until the next item is added, as items_ may then move. Callers fill in
// the rest at once.
DrawList::Item& DrawList::newItem(Pass pass, TextureId texture) {
    Item it{};
    it.sheet = sheet_;
    it.globalZ = globalZ_;
    it.pass = pass;
    it.seq = uint32_t(items_.size());
    it.camera = camera_;
    it.texture = texture;
    // The running number tells apart the items that one source adds in a row.
    it.key = {source_, sourceItems_++};
    items_.push_back(it);
    sorted_ = described_ = false;
    return items_.back();
}

// Cuts the index list into consecutive runs of whole triangles, each with its own bounds. 250
// triangles at 100 a part give runs starting at 0, 300 and 600 with 300, 300 and 150 indices. The
// runs touch without gaps, which drawModel needs to join neighbours. Every index must be below the
// vertex count; it isn't checked here.
std::vector<MeshPart> splitIntoParts(const MeshData& mesh, uint32_t triangles) {
    std::vector<MeshPart> parts;
    // Zero triangles a part counts as one, or the loop would not advance. Indices past the last
    // whole triangle are left out.
    const uint32_t step = std::max(triangles, 1u) * 3, n = uint32_t(mesh.indices.size()) / 3 * 3;
    for (uint32_t first = 0; first < n; first += step) {
        MeshPart p;
        p.firstIndex = first;
        p.indexCount = std::min(step, n - first);
        p.boundsMin = Vec3(INFINITY);
        p.boundsMax = Vec3(-INFINITY);
        for (uint32_t k = first; k < first + p.indexCount; ++k) {
            const MeshVertex& v = mesh.vertices[mesh.indices[k]];
            Vec3 at(v.pos[0], v.pos[1], v.pos[2]);
            p.boundsMin = glm::min(p.boundsMin, at);
            p.boundsMax = glm::max(p.boundsMax, at);
        }
        parts.push_back(p);
    }
    return parts;
}

std::vector<Vec3> distinctPositions(const MeshData& mesh) {
    std::vector<Vec3> out;
    out.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) out.emplace_back(v.pos[0], v.pos[1], v.pos[2]);
    auto less = [](const Vec3& a, const Vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    std::sort(out.begin(), out.end(), less);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    out.shrink_to_fit();
    return out;
}

void DrawList::addModel(MeshId mesh, TextureId texture, const Mat4& world, Vec4 color, const float mn[3],
                        const float mx[3], const std::vector<MeshPart>* parts, const std::vector<Vec3>* positions) {
    Item& it = newItem(Pass::Model, texture);
    it.mesh = mesh;
    it.model = uint32_t(models_.size());
    it.color = color;
    Vec3 lo(mn[0], mn[1], mn[2]), hi(mx[0], mx[1], mx[2]);
    it.depth = (cameras_[size_t(camera_)] * world * Vec4((lo + hi) * 0.5f, 1)).w;
    models_.push_back({world, lo, hi, parts, positions && !positions->empty() ? positions : nullptr});
    ++modelCount_;
}

bool DrawList::inView(const Mat4& world, const float mn[3], const float mx[3]) const {
    if (camera_ < 0 || size_t(camera_) >= cameras_.size()) return true;
    Mat4 m = cameras_[camera_] * world;
    // Outside when every corner is beyond the same clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    const Vec3 lo(mn[0], mn[1], mn[2]), hi(mx[0], mx[1], mx[2]);
    for (int i = 0; i < 8; ++i) {
        Vec4 c = m * boxCorner(lo, hi, i);
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    for (int n : outside)
        if (n == 8) return false;
    return true;
}

void DrawList::addQuad(TextureId texture, Blend blend, const Mat4& world, float w, float h, float u0, float v0,
                       float u1, float v1, Vec4 color, Pass pass, float reach, const ImageHull* hull) {
    const uint8_t r = colourByte(color.r), g = colourByte(color.g), b = colourByte(color.b), a = colourByte(color.a);
    FlatVertex v[4];
    const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        Vec4 p = world * Vec4(xs[i], ys[i], 0, 1);
        v[i] = {p.x, p.y, p.z, us[i], vs[i], r, g, b, a};
    }
    addTriangles(texture, blend, v, 4, kQuadIndices, 6, pass);
    const bool whole = std::fabs(u1 - u0) == 1.0f && std::fabs(v1 - v0) == 1.0f && std::min(u0, u1) == 0.0f &&
                       std::min(v0, v1) == 0.0f;
    if (!whole) return;
    // The box round the hull on the quad, where the quad's corners put its
    // texture coordinates: it turns and swells with the quad. Not for an
    // opaque draw, which keeps what alpha 0 discards.
    if (hull && hull->count >= 3 && blend != Blend::Opaque) {
        items_.back().hull = hull;
        items_.back().hullBox = uint32_t(hullVertices_.size());
        const Vec3 o(v[0].x, v[0].y, v[0].z), du = Vec3(v[1].x, v[1].y, v[1].z) - o,
            dv = Vec3(v[2].x, v[2].y, v[2].z) - o;
        const float bu[2] = {u0 < u1 ? hull->lo.x : hull->hi.x, u0 < u1 ? hull->hi.x : hull->lo.x};
        const float bv[2] = {v0 < v1 ? hull->lo.y : hull->hi.y, v0 < v1 ? hull->hi.y : hull->lo.y};
        for (int k = 0; k < 4; ++k) {
            const float tu = bu[k & 1], tv = bv[k >> 1];
            const Vec3 p = o + du * ((tu - u0) / (u1 - u0)) + dv * ((tv - v0) / (v1 - v0));
            hullVertices_.push_back({p.x, p.y, p.z, tu, tv, r, g, b, a});
        }
    }
    // The image's ellipse, its half axes the quad's half edges times the
    // reach: the box round it in world space holds every pixel it colours,
    // and turned aslant is narrower than the box round the quad.
    if (reach >= 1.3f) return;
    const Vec3 centre(world * Vec4(w / 2, h / 2, 0, 1));
    const Vec3 across = Vec3(world * Vec4(w / 2, 0, 0, 0)) * reach, up = Vec3(world * Vec4(0, h / 2, 0, 0)) * reach;
    const Vec3 half = glm::sqrt(across * across + up * up);
    narrow_.push_back({centre - half, centre + half});
    items_.back().narrow = uint32_t(narrow_.size());
}

// Copies both arrays, so the caller may reuse its own at once. Indices stay relative to the item's
// first vertex; drawBatch shifts them when it joins items. An empty shape adds no item.
void DrawList::addTriangles(TextureId texture, Blend blend, const FlatVertex* vertices, int vertexCount,
                            const uint16_t* indices, int indexCount, Pass pass) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    Item& it = newItem(pass, texture);
    it.blend = blend;
    it.firstVertex = uint32_t(vertices_.size());
    it.vertexCount = uint32_t(vertexCount);
    it.firstIndex = uint32_t(indices_.size());
    it.indexCount = uint32_t(indexCount);
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
}

void DrawList::sort() {
    if (sorted_) return;
    order_.resize(items_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    // Stable, so flat items equal in sheet, global z and pass keep the order they were added in,
    // and later ones paint over earlier ones.
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        const Item& x = items_[a];
        const Item& y = items_[b];
        if (x.sheet != y.sheet) return x.sheet < y.sheet;
        if (x.globalZ != y.globalZ) return x.globalZ < y.globalZ;
        if (x.pass != y.pass) return x.pass < y.pass;
        // The passes are equal by now, so this compares two models, or says "equal" for two flat
        // items.
        return x.pass == Pass::Model && x.depth < y.depth;
    });
    sorted_ = true;
}

namespace {

// Screen bounds (normalised device x, y) of points seen through `m`; false
// when one lies at or behind the eye, and could be anywhere on screen.
struct ScreenBounds {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool add(const Mat4& m, Vec4 p) {
        // m * p summed as glm sums it, spelt out: this runs for every distinct
        // position of every model each frame, and glm's product is a call.
        auto row = [&](int r) { return (m[0][r] * p.x + m[1][r] * p.y) + (m[2][r] * p.z + m[3][r] * p.w); };
        const float w = row(3);
        if (!(w > 1e-6f)) return false;
        float x = row(0) / w, y = row(1) / w;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        return true;
    }
    // To pixels of `vp`, a pixel wider on every side, clamped before the cast.
    PixelRect pixels(const PixelRect& vp) const {
        auto px = [](float ndc, int origin, int size) {
            return float(origin) + (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * float(size);
        };
        int x0 = int(std::floor(px(minX, vp.x, vp.w))) - 1, x1 = int(std::ceil(px(maxX, vp.x, vp.w))) + 1;
        int y0 = int(std::floor(px(minY, vp.y, vp.h))) - 1, y1 = int(std::ceil(px(maxY, vp.y, vp.h))) + 1;
        return PixelRect{x0, y0, x1 - x0, y1 - y0}.intersect(vp);
    }
};

// The pixels a texel-exact quad covers (its corners lie on whole pixels);
// empty when a corner lies outside the depth range, where it may be clipped.
PixelRect exactPixels(const Mat4& viewProj, const FlatVertex* quad, const PixelRect& vp) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        Vec4 c = viewProj * Vec4(quad[k].x, quad[k].y, quad[k].z, 1);
        // Both tests are negated so that a NaN also gives the empty box.
        if (!(c.w > 1e-6f) || !(std::fabs(c.z) <= c.w)) return {};
        float x = float(vp.x) + (c.x / c.w * 0.5f + 0.5f) * float(vp.w);
        float y = float(vp.y) + (c.y / c.w * 0.5f + 0.5f) * float(vp.h);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // Rounds to nearest, since a corner may sit a hair off its pixel: 99.9996 has to become 100,
    // where a plain cast gives 99. No margin is added, unlike in ScreenBounds.
    const int left = int(std::lround(x0)), bottom = int(std::lround(y0));
    return PixelRect{left, bottom, int(std::lround(x1)) - left, int(std::lround(y1)) - bottom};
}

}  // namespace

PixelRect projectedBox(const Mat4& mvp, Vec3 lo, Vec3 hi, const PixelRect& vp) {
    ScreenBounds b;
    for (int i = 0; i < 8; ++i)
        if (!b.add(mvp, boxCorner(lo, hi, i))) return vp;
    return b.pixels(vp);
}

PixelRect DrawList::boxOf(const Item& it, const PixelRect& vp) {
    const Mat4& m = cameras_[size_t(it.camera)];
    if (it.pass == Pass::Model) {
        const ModelDraw& md = models_[it.model];
        const Mat4 mvp = m * md.world;
        return md.positions ? modelBox(it, mvp, vp) : projectedBox(mvp, md.boundsMin, md.boundsMax, vp);
    }
    ScreenBounds b;
    // Outside its hull's box a quad colours nothing, drawn whole or not.
    const FlatVertex* corners = it.hull ? &hullVertices_[it.hullBox] : &vertices_[it.firstVertex];
    for (uint32_t k = 0; k < (it.hull ? 4 : it.vertexCount); ++k) {
        const FlatVertex& v = corners[k];
        if (!b.add(m, Vec4(v.x, v.y, v.z, 1))) return vp;
    }
    const PixelRect box = b.pixels(vp);
    if (!it.narrow) return box;
    const auto& [lo, hi] = narrow_[it.narrow - 1];
    return box.intersect(projectedBox(m, lo, hi, vp));
}

// The box round a model's positions on screen; all of `vp` when one is at or
// behind the eye.
PixelRect DrawList::modelBox(const Item& it, const Mat4& mvp, const PixelRect& vp) {
    ModelBox& c = modelBoxes_[it.key];
    c.frame = frame_;
    if (c.mesh == it.mesh && c.viewport == vp && std::memcmp(&c.mvp, &mvp, sizeof mvp) == 0) return c.box;
    c.mesh = it.mesh;
    c.viewport = vp;
    c.mvp = mvp;
    ScreenBounds b;
    for (const Vec3& p : *models_[it.model].positions)
        if (!b.add(mvp, Vec4(p, 1))) return c.box = vp;
    return c.box = b.pixels(vp);
}

uint64_t DrawList::hashOf(const Item& it, const Gfx& gfx) const {
    Hasher h;
    // Only the camera's index goes in here; describe() hashes the matrices once for all items.
    h.word(uint64_t(it.pass) | uint64_t(it.blend) << 8 | uint64_t(uint32_t(it.camera)) << 16 |
           uint64_t(uint32_t(it.sheet)) << 40);
    h.value(it.globalZ);
    // With the version included, an item counts as changed when its texture's version changes
    // under the same id.
    h.word(uint64_t(it.texture) << 32 | gfx.textureVersion(it.texture));
    if (it.pass == Pass::Model) {
        h.word(it.mesh);
        h.value(models_[it.model].world);
        h.value(it.color);
    } else {
        h.bytes(&vertices_[it.firstVertex], it.vertexCount * sizeof(FlatVertex));
        h.bytes(&indices_[it.firstIndex], it.indexCount * sizeof(uint16_t));
    }
    return h.h;
}

void DrawList::describe(const PixelRect& viewport, const Gfx& gfx, FramePicture& out) {
    sort();
    boxes_.resize(items_.size());
    viewport_ = viewport;
    out.viewport = viewport;
    Hasher cams;
    cams.word(cameras_.size());
    if (!cameras_.empty()) cams.bytes(cameras_.data(), cameras_.size() * sizeof(Mat4));
    out.cameras = cams.h;
    out.items.resize(order_.size());
    for (size_t k = 0; k < order_.size(); ++k) {
        Item& it = items_[order_[k]];
        it.texelExact = it.pass != Pass::Model && it.vertexCount == 4 && it.indexCount == 6 &&
                        std::memcmp(&indices_[it.firstIndex], kQuadIndices, sizeof kQuadIndices) == 0 &&
                        gfx.texelExact(it.texture, cameras_[size_t(it.camera)], &vertices_[it.firstVertex]);
        it.exact = it.texelExact ? exactPixels(cameras_[size_t(it.camera)], &vertices_[it.firstVertex], viewport)
                                 : PixelRect{};
        PixelRect box = boxOf(it, viewport);
        // A texel-exact quad stays one: it is sampled nearest, and cut into
        // pieces where a frame is redrawn in part.
        it.shape = !it.hull || it.texelExact || !hullsOn_ ? Shape::Quad
                   : box.area() >= kHullMinPixels       ? Shape::Hull
                                                        : Shape::HullBox;
        boxes_[order_[k]] = box;
        out.items[k] = {it.key, hashOf(it, gfx), box};
    }
    // What each order with models draws over them, depth tested against them.
    overModels_.assign(order_.size(), 0);
    for (size_t k = 0; k < order_.size();) {
        const size_t end = orderEndOf(k);
        if (items_[order_[k]].pass == Pass::Model)
            for (size_t j = k; j < end; ++j) overModels_[j] = items_[order_[j]].pass != Pass::Model;
        k = end;
    }
    described_ = true;
}

size_t DrawList::orderEndIn(const std::vector<uint32_t>& items, size_t i) const {
    const Item& first = items_[items[i]];
    size_t end = i;
    while (end < items.size() && items_[items[end]].sheet == first.sheet && items_[items[end]].globalZ == first.globalZ)
        ++end;
    return end;
}

void DrawList::boxesOverModels(size_t first, size_t last, std::vector<PixelRect>& out) const {
    assert(described_);
    out.clear();
    for (size_t k = first; k < std::min(last, order_.size()); ++k)
        if (overModels_[k] && !boxes_[order_[k]].empty()) out.push_back(boxes_[order_[k]]);
}

size_t DrawList::firstOverModels() const {
    assert(described_);
    return size_t(std::find(overModels_.begin(), overModels_.end(), 1) - overModels_.begin());
}

// Over a kept picture of the backdrop without them, the flats drawn over
// models (the player's ring) come out as they would over the models
// themselves inside `region` when nothing else from the first of them to
// `split` meets it (the picture holds it all, under them), and each lies in
// a plane that has every model of its order that meets the region beyond it,
// seen from the eye: along each pixel's ray the flat comes first, so its
// depth test passes wherever it draws.
bool DrawList::overModelsOnTop(const PixelRect& region, size_t split) {
    const size_t first = firstOverModels();
    split = std::min(split, order_.size());
    if (first >= split) return false;
    for (size_t j = 0; j < split; j = orderEndOf(j)) {
        const size_t end = std::min(orderEndOf(j), split);
        if (end <= first) continue;
        cornersUnder_.clear();  // of the boxes of the order's models there
        for (size_t k = j; k < end; ++k) {
            if (!boxes_[order_[k]].meets(region)) continue;
            const Item& it = items_[order_[k]];
            if (it.pass == Pass::Model) {
                if (k > first) return false;
                const ModelDraw& md = models_[it.model];
                auto corners = [&](const Vec3& lo, const Vec3& hi) {
                    for (int c = 0; c < 8; ++c) cornersUnder_.push_back(Vec3(md.world * boxCorner(lo, hi, c)));
                };
                if (md.parts && md.parts->size() >= 2) {
                    const std::vector<PixelRect>& boxes =
                        partBoxes(*md.parts, cameras_[size_t(it.camera)] * md.world);
                    for (size_t p = 0; p < boxes.size(); ++p)
                        if (boxes[p].meets(region)) corners((*md.parts)[p].boundsMin, (*md.parts)[p].boundsMax);
                } else {
                    corners(md.boundsMin, md.boundsMax);
                }
            } else if (k >= first && (!overModels_[k] || !inFrontOf(it, cornersUnder_))) {
                return false;
            }
        }
    }
    return true;
}

// Whether the flat `it` lies in one plane that has all of `points` beyond it
// from its camera's eye (by a thousandth of the eye's distance, far more than
// the depth buffer tells apart).
bool DrawList::inFrontOf(const Item& it, const std::vector<Vec3>& points) const {
    if (points.empty()) return true;
    if (it.vertexCount < 3) return false;
    const Vec4 e = glm::inverse(cameras_[size_t(it.camera)]) * Vec4(0, 0, 1, 0);
    if (!(std::fabs(e.w) > 1e-12f)) return false;  // no eye: not a perspective
    const Vec3 eye = Vec3(e) / e.w;
    const FlatVertex* v = &vertices_[it.firstVertex];
    const Vec3 a(v[0].x, v[0].y, v[0].z);
    Vec3 n(0);
    for (uint32_t k = 2; k < it.vertexCount && glm::length(n) == 0; ++k)
        n = glm::cross(Vec3(v[1].x, v[1].y, v[1].z) - a, Vec3(v[k].x, v[k].y, v[k].z) - a);
    if (glm::length(n) == 0) return false;
    n = glm::normalize(n);
    const float eyeSide = glm::dot(n, eye - a), margin = std::fabs(eyeSide) * 1e-3f;
    if (!(std::fabs(eyeSide) > 0)) return false;
    const float towardEye = eyeSide > 0 ? 1.0f : -1.0f;
    for (uint32_t k = 0; k < it.vertexCount; ++k)
        if (std::fabs(glm::dot(n, Vec3(v[k].x, v[k].y, v[k].z) - a)) > margin) return false;  // not flat
    for (const Vec3& p : points)
        if (towardEye * glm::dot(n, p - a) > -margin) return false;
    return true;
}

void DrawList::submit(Gfx& gfx, size_t first, size_t last) {
    sort();
    last = std::min(last, order_.size());
    first = std::min(first, last);
    pass_.clear();
    for (size_t k = first; k < last; ++k)
        if (!leaveOutOverModels_ || !overModels_[k]) pass_.push_back(order_[k]);
    if (first == 0) gfx.clear(nullptr, modelCount_ > 0);

    bool depthDirty = first > 0;
    size_t i = 0;
    while (i < pass_.size()) {
        // One draw order. Models come first in it, if it has any.
        const size_t end = orderEnd(i);
        const bool withModels = items_[pass_[i]].pass == Pass::Model;
        if (withModels && depthDirty) gfx.clearDepth();
        while (i < end) {
            const Item& it = items_[pass_[i]];
            if (it.pass == Pass::Model) {
                drawModel(gfx, it, nullptr);
                ++i;
            } else {
                drawBatch(gfx, i, end, withModels && it.pass == Pass::Flat);
            }
        }
        depthDirty = depthDirty || withModels;
    }
}

size_t DrawList::overlaySplit() const {
    assert(described_);
    size_t k = 0;
    while (k < order_.size() && items_[order_[k]].pass != Pass::Particles) ++k;
    if (k == 0 || k == order_.size()) return 0;
    const size_t split = k;
    const uintptr_t emitter = items_[order_[split]].key.source;
    size_t run = 0;
    for (; k < order_.size(); ++k) {
        const Item& it = items_[order_[k]];
        if (it.pass == Pass::Model) return 0;
        if (it.key.source == emitter) ++run;
    }
    return run >= kOverlayParticles ? split : 0;
}

size_t DrawList::backdropSplit() const {
    assert(described_);
    // Orders are runs of one sheet and global z; an order with models has
    // them first.
    size_t split = 0;
    for (size_t k = 0; k < order_.size(); k = orderEndOf(k))
        if (items_[order_[k]].pass == Pass::Model) split = k;
    // Without models, the first order under the rest (the garage's image).
    if (split == 0 && !order_.empty()) split = orderEndOf(0) < order_.size() ? orderEndOf(0) : 0;
    // One item alone is kept only when it is not drawn one texel a pixel (a
    // backdrop image scaled to the window): drawn so, it costs a copy.
    return split >= 2 || (split == 1 && !items_[order_[0]].texelExact) ? split : 0;
}

// A model in full, or inside `clip` the runs of its parts that meet it, all in
// one call.
void DrawList::drawModel(Gfx& gfx, const Item& it, const PixelRect* clip) {
    const ModelDraw& md = models_[it.model];
    const Mat4 mvp = cameras_[size_t(it.camera)] * md.world;
    // With fewer than two parts there is nothing to leave out, so the whole mesh is drawn.
    if (!clip || !md.parts || md.parts->size() < 2) {
        gfx.drawMesh(it.mesh, it.texture, mvp, md.world, it.color);
        return;
    }
    const std::vector<PixelRect>& boxes = partBoxes(*md.parts, mvp);
    runs_.clear();
    bool extend = false;  // whether the part before met the clip too
    for (size_t k = 0; k < boxes.size(); ++k) {
        const MeshPart& p = (*md.parts)[k];
        const bool meets = boxes[k].meets(*clip);
        // Lengthening the last run works because parts follow each other in the index list. If
        // parts 0, 1 and 3 of 300 indices each meet the clip, the runs are (0, 600) and (900,
        // 300).
        if (meets && extend) runs_.back().second += p.indexCount;
        else if (meets) runs_.push_back({p.firstIndex, p.indexCount});
        extend = meets;
    }
    if (runs_.size() == 1)
        gfx.drawMeshPart(it.mesh, it.texture, mvp, md.world, it.color, runs_[0].first, runs_[0].second);
    else if (!runs_.empty())
        gfx.drawMeshRuns(it.mesh, it.texture, mvp, md.world, it.color, runs_);
}

// The screen boxes of a model's parts under `mvp`. A model that stays put
// under a still camera (the road, the scenery) has the same boxes frame after
// frame: they are kept while it is drawn in part, checked against the parts'
// own bounds (another mesh may come to live where a released one was).
const std::vector<PixelRect>& DrawList::partBoxes(const std::vector<MeshPart>& parts, const Mat4& mvp) {
    Hasher h;
    h.bytes(parts.data(), parts.size() * sizeof(MeshPart));
    PartBoxes& c = partBoxes_[&parts];
    // Marked before the check, so that reused boxes also survive the next clear().
    c.frame = frame_;
    // A new entry has no boxes, so its size fails to match and it is filled below. The matrix is
    // compared bit for bit: the slightest camera move recomputes the boxes.
    if (c.partsHash == h.h && c.boxes.size() == parts.size() && c.viewport == viewport_ &&
        std::memcmp(&c.mvp, &mvp, sizeof mvp) == 0)
        return c.boxes;
    c.partsHash = h.h;
    c.viewport = viewport_;
    c.mvp = mvp;
    c.boxes.resize(parts.size());
    for (size_t k = 0; k < parts.size(); ++k)
        c.boxes[k] = projectedBox(mvp, parts[k].boundsMin, parts[k].boundsMax, viewport_);
    return c.boxes;
}

void DrawList::appendDrawn(const Item& o) {
    const uint16_t base = uint16_t(batchVertices_.size());
    if (o.shape == Shape::HullBox) {
        const auto first = hullVertices_.begin() + o.hullBox;
        batchVertices_.insert(batchVertices_.end(), first, first + 4);
        for (uint16_t k : kQuadIndices) batchIndices_.push_back(uint16_t(base + k));
        return;
    }
    if (o.shape == Shape::Hull) {
        // Its corners on the box round it, where the box's corners put their
        // texture coordinates.
        const FlatVertex* box = &hullVertices_[o.hullBox];
        const Vec3 at(box[0].x, box[0].y, box[0].z), du = Vec3(box[1].x, box[1].y, box[1].z) - at,
            dv = Vec3(box[2].x, box[2].y, box[2].z) - at;
        for (int k = 0; k < o.hull->count; ++k) {
            const Vec2 uv = o.hull->corners[k];
            const Vec3 p = at + du * ((uv.x - box[0].u) / (box[1].u - box[0].u)) +
                           dv * ((uv.y - box[0].v) / (box[2].v - box[0].v));
            FlatVertex c = box[0];
            c.x = p.x, c.y = p.y, c.z = p.z, c.u = uv.x, c.v = uv.y;
            batchVertices_.push_back(c);
        }
        for (uint16_t k = 1; k + 1 < o.hull->count; ++k) {  // a fan: the hull is convex
            batchIndices_.push_back(base);
            batchIndices_.push_back(uint16_t(base + k));
            batchIndices_.push_back(uint16_t(base + k + 1));
        }
        return;
    }
    batchVertices_.insert(batchVertices_.end(), vertices_.begin() + o.firstVertex,
                          vertices_.begin() + o.firstVertex + o.vertexCount);
    for (uint32_t k = 0; k < o.indexCount; ++k) batchIndices_.push_back(uint16_t(base + indices_[o.firstIndex + k]));
}

// Draws consecutive flat items from pass_[i] on that share texture, blend,
// camera and kind, as one call; moves `i` past them.
void DrawList::drawBatch(Gfx& gfx, size_t& i, size_t end, bool depthTest) {
    const Item& it = items_[pass_[i]];
    batchVertices_.clear();
    batchIndices_.clear();
    size_t j = i;
    while (j < end) {
        const Item& o = items_[pass_[j]];
        if (o.pass != it.pass || o.texture != it.texture || o.blend != it.blend || o.camera != it.camera ||
            o.texelExact != it.texelExact)
            break;
        if (batchVertices_.size() + drawnVertexCount(o) > 65535) break;
        appendDrawn(o);
        ++j;
    }
    if (j == i) {
        // A single item larger than a batch goes alone.
        gfx.drawFlat(it.texture, it.blend, depthTest, cameras_[size_t(it.camera)], &vertices_[it.firstVertex],
                     int(it.vertexCount), &indices_[it.firstIndex], int(it.indexCount));
        ++i;
        return;
    }
    gfx.drawFlat(it.texture, it.blend, depthTest, cameras_[size_t(it.camera)], batchVertices_.data(),
                 int(batchVertices_.size()), batchIndices_.data(), int(batchIndices_.size()));
    i = j;
}

}  // namespace eng
