#include "engine/draw_list.h"

#include <algorithm>

namespace eng {

void DrawList::clear() {
    items_.clear();
    cameras_.clear();
    models_.clear();
    vertices_.clear();
    indices_.clear();
    camera_ = 0;
    sheet_ = 0;
    globalZ_ = 0;
}

int DrawList::addCamera(const Mat4& viewProj) {
    cameras_.push_back(viewProj);
    return int(cameras_.size()) - 1;
}

DrawList::Item& DrawList::newItem(Pass pass, TextureId texture) {
    Item it{};
    it.sheet = sheet_;
    it.globalZ = globalZ_;
    it.pass = pass;
    it.seq = uint32_t(items_.size());
    it.camera = camera_;
    it.texture = texture;
    items_.push_back(it);
    return items_.back();
}

void DrawList::addModel(MeshId mesh, TextureId texture, const Mat4& world, Vec4 color) {
    Item& it = newItem(Pass::Model, texture);
    it.mesh = mesh;
    it.model = uint32_t(models_.size());
    it.color = color;
    models_.push_back(world);
}

bool DrawList::inView(const Mat4& world, const float mn[3], const float mx[3]) const {
    if (camera_ < 0 || size_t(camera_) >= cameras_.size()) return true;
    Mat4 m = cameras_[camera_] * world;
    // Outside when every corner is beyond the same clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        Vec4 c = m * Vec4(i & 1 ? mx[0] : mn[0], i & 2 ? mx[1] : mn[1], i & 4 ? mx[2] : mn[2], 1);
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
                       float u1, float v1, Vec4 color, Pass pass) {
    auto c = [](float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    uint8_t r = c(color.r), g = c(color.g), b = c(color.b), a = c(color.a);
    FlatVertex v[4];
    const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        Vec4 p = world * Vec4(xs[i], ys[i], 0, 1);
        v[i] = {p.x, p.y, p.z, us[i], vs[i], r, g, b, a};
    }
    static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    addTriangles(texture, blend, v, 4, idx, 6, pass);
}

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

void DrawList::submit(Gfx& gfx) {
    order_.resize(items_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        const Item& x = items_[a];
        const Item& y = items_[b];
        if (x.sheet != y.sheet) return x.sheet < y.sheet;
        if (x.globalZ != y.globalZ) return x.globalZ < y.globalZ;
        return x.pass < y.pass;
    });

    bool depthDirty = false;
    int curSheet = -1;
    float curZ = 0;
    size_t i = 0;
    while (i < order_.size()) {
        const Item& it = items_[order_[i]];
        if (it.sheet != curSheet || it.globalZ != curZ) {
            if (depthDirty) gfx.clearDepth();
            depthDirty = false;
            curSheet = it.sheet;
            curZ = it.globalZ;
        }
        if (it.pass == Pass::Model) {
            const Mat4& vp = cameras_[it.camera];
            const Mat4& m = models_[it.model];
            gfx.drawMesh(it.mesh, it.texture, vp * m, m, it.color);
            depthDirty = true;
            ++i;
            continue;
        }
        // Batch consecutive flat items that share texture, blend, camera and pass.
        batchVertices_.clear();
        batchIndices_.clear();
        size_t j = i;
        while (j < order_.size()) {
            const Item& o = items_[order_[j]];
            if (o.pass != it.pass || o.sheet != it.sheet || o.globalZ != it.globalZ || o.texture != it.texture ||
                o.blend != it.blend || o.camera != it.camera)
                break;
            if (batchVertices_.size() + o.vertexCount > 65535) break;
            uint16_t base = uint16_t(batchVertices_.size());
            batchVertices_.insert(batchVertices_.end(), vertices_.begin() + o.firstVertex,
                                  vertices_.begin() + o.firstVertex + o.vertexCount);
            for (uint32_t k = 0; k < o.indexCount; ++k)
                batchIndices_.push_back(uint16_t(base + indices_[o.firstIndex + k]));
            ++j;
        }
        if (j == i) ++j;  // a single item larger than a batch is drawn alone
        gfx.drawFlat(it.texture, it.blend, it.pass == Pass::Flat, cameras_[it.camera], batchVertices_.data(),
                     int(batchVertices_.size()), batchIndices_.data(), int(batchIndices_.size()));
        i = j;
    }
}

}  // namespace eng
