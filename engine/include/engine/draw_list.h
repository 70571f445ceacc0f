// The frame's draw list: nodes add items while the scene is visited; then the
// list sorts and issues them.
//
// Order: overlays after everything else (each over what came before it), then
// the global draw order (lower first; the depth buffer is cleared between two
// orders, so a lower order is a backdrop), then within one order every 3D model
// first (opaque, depth tested and written, nearest first so hidden pixels are
// rejected early), then flat items (sprites, labels, ribbons) in tree order
// (depth tested against the models, not written, alpha blended), then particles
// (no depth test). An order that holds no model neither clears nor tests depth.
// Consecutive flat items with the same texture, blend and camera go to the GPU
// as one draw call.
//
// Besides drawing, the list describes each item for redrawing only what
// changed (engine/redraw.h): who added it (the source node), a hash of what it
// draws and a conservative box of the pixels it may touch.
#pragma once

#include "engine/c3b.h"
#include "engine/gfx.h"
#include "engine/math.h"
#include "engine/redraw.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace eng {

// A run of a mesh's triangles and the box its vertices lie in (model space).
// A frame redrawn in part draws only the runs whose boxes meet the region:
// the same triangles in the same order there, fewer vertices to shade.
struct MeshPart {
    uint32_t firstIndex = 0, indexCount = 0;
    Vec3 boundsMin{0}, boundsMax{0};
};
// Cuts a mesh into runs of consecutive triangles (at most `triangles` each).
std::vector<MeshPart> splitIntoParts(const MeshData& mesh, uint32_t triangles = 8);
// The distinct positions of a mesh's vertices (model space). On screen a
// model covers only pixels inside the box round them, which hugs a model
// turned aslant (a turntable, a car on a bend) far closer than the box round
// its bounds' corners.
std::vector<Vec3> distinctPositions(const MeshData& mesh);

// The corners of a quad as the list lays them out: bottom left, bottom right,
// top left, top right, in two triangles.
extern const uint16_t kQuadIndices[6];

// True when `vertices`/`indices` are quads as the list lays them out, each an
// upright rectangle on whole pixels of `view` (framebuffer pixels, origin
// bottom left) that shows a `texWidth` x `texHeight` texture's texels one to a
// pixel from a texel edge on. Every pixel centre then samples a texel centre,
// where the bilinear filter gives the nearest texel.
bool quadsShowTexelsOneToAPixel(const Mat4& viewProj, const FlatVertex* vertices, int vertexCount,
                                const uint16_t* indices, int indexCount, int texWidth, int texHeight,
                                const PixelRect& view);

// Texels whose eight neighbours all have their colour (none on the image's
// border), by row as stored: wherever a point inside one of them lies, the
// bilinear filter reads that colour alone.
std::vector<bool> texelsAmidOneColour(const ImageRgba& image);
// The texture points a mesh samples, when each of its triangles samples one
// (the generator's palette meshes: a swatch's centre for a whole face);
// empty when any triangle spreads over the texture.
std::vector<Vec2> pointsSampled(const MeshData& mesh);
// True when there are points and every one lies on a texel amid one colour
// (`amid` from texelsAmidOneColour of a `width` x `height` image): a mesh
// sampling only them shows the same colours sampled nearest as bilinear.
bool pointsLieAmidOneColour(const std::vector<Vec2>& points, const std::vector<bool>& amid, int width,
                            int height);

// The pixels of `view` a model-space box may touch under `mvp`, a pixel wider
// on every side; all of `view` when part of the box is at or behind the eye.
PixelRect projectedBox(const Mat4& mvp, Vec3 boundsMin, Vec3 boundsMax, const PixelRect& view);

class DrawList {
public:
    enum class Pass : uint8_t { Model = 0, Flat = 1, Particles = 2 };

    void clear();

    // The camera that the following items are seen through.
    int addCamera(const Mat4& viewProj);
    void setCamera(int camera) { camera_ = camera; }
    int camera() const { return camera_; }
    const Mat4& cameraMatrix(int camera) const { return cameras_[size_t(camera)]; }
    void setSheet(int sheet) { sheet_ = sheet; }
    int sheet() const { return sheet_; }
    void setGlobalZ(float z) { globalZ_ = z; }
    // The node whose items follow: their identity from one frame to the next.
    void setSource(const void* source) {
        source_ = reinterpret_cast<uintptr_t>(source);
        sourceItems_ = 0;
    }

    // A mesh whose vertices lie in the box `boundsMin`-`boundsMax` (model space);
    // `parts` (if any, outliving the frame) lets a region draw only what meets it;
    // `positions` (if any, outliving the frame: its vertices' distinct
    // positions) give it a screen box tighter than its bounds'.
    void addModel(MeshId mesh, TextureId texture, const Mat4& world, Vec4 color, const float boundsMin[3],
                  const float boundsMax[3], const std::vector<MeshPart>* parts = nullptr,
                  const std::vector<Vec3>* positions = nullptr);
    // False when a box (model space, under `world`) lies wholly outside the
    // current camera's view: such a model need not be drawn at all.
    bool inView(const Mat4& world, const float boundsMin[3], const float boundsMax[3]) const;
    // A quad from local corners (0,0)-(w,h) under `world`, with texture coords
    // (u0,v0) at the bottom left and (u1,v1) at the top right. `reach` and
    // `hull`: the texture's (Texture::reach, Texture::hull) where the quad
    // shows all of it. A round or oval image turned aslant is redrawn only in
    // the box round its ellipse, any image with a hull only in the box round
    // that; and a blended quad with a hull is drawn as the box round the hull
    // (its two triangles on fewer pixels), or as the hull itself when large:
    // the same texels on the same pixels, the pixels outside, which would take
    // only alpha 0, left unfilled.
    void addQuad(TextureId texture, Blend blend, const Mat4& world, float w, float h, float u0, float v0, float u1,
                 float v1, Vec4 color, Pass pass = Pass::Flat, float reach = 2.0f, const ImageHull* hull = nullptr);
    // A colour channel (0..1) as a quad's vertices hold it, of 255.
    static uint8_t colourByte(float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
    // The box (in pixels) past which a quad is drawn as its hull rather than
    // the box round it. On the software renderer a hull's four more
    // triangles, and the blocks of pixels shaded twice along the edges
    // between its triangles, cost about what its cut corners save up to
    // about 128 pixels a side (measured on the smoke and the crash's
    // fireballs); a GPU would take the hull at any size.
    static constexpr int kHullMinPixels = 128 * 128;
    // Off: such quads are drawn whole, as they are, and particles however
    // faint (to compare pictures).
    static void drawHulls(bool on) { hullsOn_ = on; }
    static bool hullsDrawn() { return hullsOn_; }
    // Free-form flat triangles, vertices already under the current camera.
    void addTriangles(TextureId texture, Blend blend, const FlatVertex* vertices, int vertexCount,
                      const uint16_t* indices, int indexCount, Pass pass = Pass::Flat);

    // Puts the items in draw order and describes each for the redraw planner:
    // boxes in framebuffer pixels of `viewport`, hashes including the texture
    // versions `gfx` reports.
    void describe(const PixelRect& viewport, const Gfx& gfx, FramePicture& out);
    // Draws everything over a cleared view; or only the items [first, last) in
    // draw order, over the view as it is when `first` is not 0.
    void submit(Gfx& gfx, size_t first = 0, size_t last = SIZE_MAX);
    // After `describe`: clears `regions` (disjoint, framebuffer pixels) and
    // draws there what meets them, the pixels outside left as they are. Only
    // the items [first, last) in draw order; from a `first` past 0 the
    // regions are not cleared (the caller gave them their colour), only
    // their depth set far for the models, unless `depthFar` says the caller
    // did that too.
    void submitRegions(Gfx& gfx, const std::vector<PixelRect>& regions, size_t first = 0, size_t last = SIZE_MAX,
                       bool depthFar = false);
    // After `describe`: where in draw order a frame can be drawn over a kept
    // picture of what lies under it. The place of the first particle, when
    // its emitter has many (snow falling over the whole scene, which changes
    // most of the view every frame) and nothing after it is a model (nothing
    // after it reads or writes depth); 0 when there is none.
    size_t overlaySplit() const;
    // After `describe`: the place in draw order of the first item of the
    // last draw order that holds models (without models, of the second
    // order), when the orders before it hold two items or more, or one not
    // drawn one texel a pixel; 0 otherwise. The orders before it are a
    // backdrop (the depth buffer is cleared between orders): a race's ground,
    // road and scenery under its cars, the track selection's backdrop and
    // shade under its circuit, the garage's image scaled to the window. A
    // frame can be drawn over a kept picture of them.
    size_t backdropSplit() const;
    static constexpr size_t kOverlayParticles = 150;
    // After `describe`: whether the item at `k` in draw order is drawn over
    // the models of its order (a flat depth tested against them: the ring
    // round the player's car on the ground); the boxes of those in [first,
    // last). While `leaveOutOverModels` is on, the submits leave them out: a
    // kept picture of a backdrop without what moves over its models.
    bool overModels(size_t k) const { return overModels_[k]; }
    void boxesOverModels(size_t first, size_t last, std::vector<PixelRect>& out) const;
    // After `describe`: the place of the first item drawn over models (the
    // size of the draw order when none is); whether inside `region` those
    // before `split` come out the same drawn from there (`submitRegions`)
    // over a kept picture without them: nothing else from there on meets the
    // region, and each lies in a plane with every model of its order that
    // meets it beyond, from the eye, so its depth test would pass.
    size_t firstOverModels() const;
    bool overModelsOnTop(const PixelRect& region, size_t split);
    void leaveOutOverModels(bool on) { leaveOutOverModels_ = on; }
    // After `describe`, for the items from `first` on that lie over a kept
    // picture (no model among them): grows `regions` (of any overlap) by the
    // box of every particle, then of every other item that meets them, until
    // each item they meet lies inside them. `submitCovered` then draws those
    // items, unclipped: over the kept picture put back inside the regions,
    // the same pixels as the whole frame there, none outside.
    void coverOverlay(size_t first, std::vector<PixelRect>& regions);
    void submitCovered(Gfx& gfx);
    size_t itemCount() const { return items_.size(); }
    bool hasModels() const { return modelCount_ > 0; }

private:
    enum class Shape : uint8_t { Quad, HullBox, Hull };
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
        float depth;     // models: distance of the box's centre from the eye
        bool texelExact;  // flat quads: one texel a pixel (from `describe`), batched apart
        PixelRect exact;  // texel-exact quads inside the depth range: the very pixels drawn
        Vec4 color;
        ItemKey key;
        uint32_t narrow;  // 1 + the index in narrow_ of the box it changes pixels in, or 0
        // A quad of a texture with a hull (the texture's, which outlives the
        // frame): the box round it on the quad, four corners laid out as the
        // quad's, at hullVertices_[hullBox...).
        const ImageHull* hull;
        uint32_t hullBox;
        Shape shape;  // what it is drawn as (from `describe`)
    };
    Item& newItem(Pass pass, TextureId texture);
    void sort();
    PixelRect boxOf(const Item& it, const PixelRect& viewport);
    PixelRect modelBox(const Item& it, const Mat4& mvp, const PixelRect& viewport);
    void drawModel(Gfx& gfx, const Item& it, const PixelRect* clip);
    const std::vector<PixelRect>& partBoxes(const std::vector<MeshPart>& parts, const Mat4& mvp);
    bool inFrontOf(const Item& it, const std::vector<Vec3>& points) const;
    uint64_t hashOf(const Item& it, const Gfx& gfx) const;
    void drawBatch(Gfx& gfx, size_t& i, size_t end, bool depthTest);
    // Appends what an item draws to the batch: its own triangles, or the
    // box round its hull, or its hull.
    void appendDrawn(const Item& it);
    size_t drawnVertexCount(const Item& it) const {
        return it.shape == Shape::Hull ? size_t(it.hull->count) : it.shape == Shape::HullBox ? 4 : it.vertexCount;
    }
    // Where the draw order of pass_[i] ends in pass_.
    size_t orderEnd(size_t i) const { return orderEndIn(pass_, i); }
    size_t orderEndOf(size_t k) const { return orderEndIn(order_, k); }  // the same in draw order (order_)
    size_t orderEndIn(const std::vector<uint32_t>& items, size_t i) const;
    // Frames drawn in part (draw_regions.cpp).
    void findRegionsMet(const std::vector<PixelRect>& regions, size_t first, size_t last);
    void clearRegions(Gfx& gfx, const std::vector<PixelRect>& regions);
    void drawModelInRegions(Gfx& gfx, size_t k, const std::vector<PixelRect>& regions);
    void drawBatchInRegions(Gfx& gfx, size_t& k, size_t end, bool depthTest, const std::vector<PixelRect>& regions);
    bool coversOpaquely(const Item& it, const PixelRect& region) const;
    void appendPieces(const Item& it, const PixelRect& region);
    uint16_t* beginMet(size_t k) { return &met_[metStart_[k]]; }
    uint16_t* endMet(size_t k) { return &met_[metStart_[k + 1]]; }

    struct ModelDraw {
        Mat4 world;
        Vec3 boundsMin, boundsMax;
        const std::vector<MeshPart>* parts;
        const std::vector<Vec3>* positions;
    };
    std::vector<Item> items_;
    std::vector<Mat4> cameras_;
    std::vector<ModelDraw> models_;
    std::vector<FlatVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<std::pair<Vec3, Vec3>> narrow_;  // world-space boxes
    std::vector<FlatVertex> hullVertices_;
    std::vector<uint32_t> order_;
    std::vector<PixelRect> boxes_;  // by item, from `describe`
    std::vector<uint8_t> overModels_;  // by place in draw order, from `describe`
    std::vector<Vec3> cornersUnder_;   // for `overModelsOnTop`
    bool leaveOutOverModels_ = false;
    PixelRect viewport_;            // from `describe`
    std::vector<uint32_t> pass_;    // the items one submit draws, in order
    std::vector<std::pair<uint32_t, uint32_t>> runs_;  // of a model's indices, meeting a region
    struct PartBoxes {
        uint64_t partsHash = 0;
        PixelRect viewport;
        Mat4 mvp{0};
        std::vector<PixelRect> boxes;
        uint64_t frame = 0;  // last used
    };
    std::unordered_map<const std::vector<MeshPart>*, PartBoxes> partBoxes_;
    // A model's screen box from its positions, by the node that draws it:
    // one that stays put under a still camera keeps it frame after frame.
    struct ModelBox {
        MeshId mesh = 0;
        PixelRect viewport;
        Mat4 mvp{0};
        PixelRect box;
        uint64_t frame = 0;  // last used
    };
    struct KeyHash {
        size_t operator()(const ItemKey& k) const { return std::hash<uintptr_t>()(k.source) ^ (size_t(k.index) << 1); }
    };
    std::unordered_map<ItemKey, ModelBox, KeyHash> modelBoxes_;
    uint64_t frame_ = 0;  // frames cleared
    // A frame drawn in part: for pass_[k], the regions it meets are
    // met_[metStart_[k]...metStart_[k+1]), and inside_[k] tells whether they
    // hold its whole box.
    std::vector<uint16_t> met_;
    std::vector<uint32_t> metStart_;
    std::vector<uint8_t> inside_;
    std::vector<uint16_t> runRegions_;  // the regions a run of clipped items meets
    std::vector<uint8_t> depthDirty_;  // by region
    bool farDepthUnder_ = false;       // the flats before the first model set depth far
    std::vector<int32_t> firstItem_;   // by region: the first in pass_ to meet it (-1: none)
    std::vector<PixelRect> fills_, orderBoxes_;  // orderBoxes_: by region, what a models order draws there
    std::vector<FlatVertex> batchVertices_;
    std::vector<uint16_t> batchIndices_;
    int camera_ = 0;
    int sheet_ = 0;
    float globalZ_ = 0;
    uintptr_t source_ = 0;
    uint32_t sourceItems_ = 0;
    size_t modelCount_ = 0;
    bool sorted_ = false;
    bool described_ = false;
    static inline bool hullsOn_ = true;
};

}  // namespace eng
