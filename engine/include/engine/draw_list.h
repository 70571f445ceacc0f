// The frame's draw list: nodes add items while the scene is visited; then the
// list sorts and issues them.
//
// Order: overlays after everything else (each over what came before it), then
// the global draw order (lower first; the depth buffer is cleared between two
// orders, so a lower order is a backdrop), then within one order every 3D model
// first (opaque, depth tested and written), then flat items (sprites, labels,
// ribbons) in tree order (depth tested against the models, not written,
// alpha blended), then particles (no depth test). Consecutive flat items with
// the same texture, blend and camera go to the GPU as one draw call.
#pragma once

#include "engine/gfx.h"
#include "engine/math.h"

#include <vector>

namespace eng {

class Node;

class DrawList {
public:
    enum class Pass : uint8_t { Model = 0, Flat = 1, Particles = 2 };

    void clear();

    // The camera that the following items are seen through.
    int addCamera(const Mat4& viewProj);
    void setCamera(int camera) { camera_ = camera; }
    int camera() const { return camera_; }
    void setSheet(int sheet) { sheet_ = sheet; }
    int sheet() const { return sheet_; }
    void setGlobalZ(float z) { globalZ_ = z; }

    void addModel(MeshId mesh, TextureId texture, const Mat4& world, Vec4 color);
    // False when a box (model space, under `world`) lies wholly outside the
    // current camera's view: such a model need not be drawn at all.
    bool inView(const Mat4& world, const float boundsMin[3], const float boundsMax[3]) const;
    // A quad from local corners (0,0)-(w,h) under `world`, with texture coords
    // (u0,v0) at the bottom left and (u1,v1) at the top right.
    void addQuad(TextureId texture, Blend blend, const Mat4& world, float w, float h, float u0, float v0, float u1,
                 float v1, Vec4 color, Pass pass = Pass::Flat);
    // Free-form flat triangles, vertices already under the current camera.
    void addTriangles(TextureId texture, Blend blend, const FlatVertex* vertices, int vertexCount,
                      const uint16_t* indices, int indexCount, Pass pass = Pass::Flat);

    // Sorts and draws everything.
    void submit(Gfx& gfx);
    size_t itemCount() const { return items_.size(); }

private:
    struct Item {
        int sheet;
        float globalZ;
        Pass pass;
        uint32_t seq;
        int camera;
        TextureId texture;
        MeshId mesh;
        Blend blend;
        uint32_t firstVertex, vertexCount, firstIndex, indexCount;
        uint32_t model;  // index into models_
        Vec4 color;
    };
    Item& newItem(Pass pass, TextureId texture);

    std::vector<Item> items_;
    std::vector<Mat4> cameras_;
    std::vector<Mat4> models_;
    std::vector<FlatVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<uint32_t> order_;
    std::vector<FlatVertex> batchVertices_;
    std::vector<uint16_t> batchIndices_;
    int camera_ = 0;
    int sheet_ = 0;
    float globalZ_ = 0;
};

}  // namespace eng
