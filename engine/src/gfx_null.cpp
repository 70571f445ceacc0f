/*
 * Keeps per-frame draw statistics without rendering. createMesh stores a triangle count per mesh,
 * drawMesh looks it up by id, drawFlat works from its index count, and both add to the tally that
 * beginFrame resets.
 */
#include "engine/gfx.h"

namespace eng {

namespace {

// Accepts everything, draws nothing; still counts what it was asked to draw.
class NullGfx : public Gfx {
public:
    // Incrementing first makes the first id 1, not 0.
    TextureId createTexture(const ImageRgba&, bool, const std::string&) override { return ++next_; }
    void updateTexture(TextureId, const ImageRgba&) override {}
    void destroyTexture(TextureId) override {}
    MeshId createMesh(const MeshData& mesh, const std::string&) override {
        triangles_.push_back(int(mesh.indices.size() / 3));
        // The id is the slot plus one: the first mesh gets id 1 and its count sits at index 0.
        return MeshId(triangles_.size());
    }
    // The count stays, since erasing it would shift the slots of later ids.
    void destroyMesh(MeshId) override {}
    void beginFrame(int, int, const PixelRect&) override { stats_ = {}; }
    void clear(const PixelRect*, bool) override {}
    void clearDepth() override {}
    void fill(const std::vector<PixelRect>&, bool, bool) override {}
    void clip(const PixelRect*) override {}
    void drawMesh(MeshId mesh, TextureId, const Mat4&, const Mat4&, Vec4) override {
        ++stats_.drawCalls;
        // Id 0 or one past the list adds no triangles, though the call was counted.
        if (mesh > 0 && mesh <= triangles_.size()) stats_.triangles += triangles_[mesh - 1];
    }
    void drawFlat(TextureId, Blend, bool, const Mat4&, const FlatVertex*, int, const uint16_t*, int indexCount) override {
        ++stats_.drawCalls;
        stats_.triangles += indexCount / 3;
    }
    void endFrame() override {}
    void finish() override {}
    bool readPixels(ImageRgba&) override { return false; }
    FrameStats frameStats() const override { return stats_; }
    bool isNull() const override { return true; }

private:
    TextureId next_ = 0;
    std::vector<int> triangles_;
    FrameStats stats_;
};

}  // namespace

std::unique_ptr<Gfx> createNullGfx() { return std::make_unique<NullGfx>(); }

}  // namespace eng
