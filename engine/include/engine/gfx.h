// The renderer's backend: a small set of GPU operations that the draw list
// issues. Two backends: OpenGL ES 2 (window or offscreen) and a null one for
// logic-only runs, which accepts everything and draws nothing.
#pragma once

#include "engine/c3b.h"
#include "engine/math.h"
#include "engine/redraw.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

using TextureId = uint32_t;  // 0 = none
using MeshId = uint32_t;     // 0 = none

// Opaque: drawn without blending (an opaque texture at full opacity, where
// blending would give the same pixels at more cost).
enum class Blend { Alpha, Additive, Opaque };

// A vertex of a flat item (sprite, label, ribbon, particle), already in the
// coordinates its camera's matrix expects. Colour is straight alpha.
struct FlatVertex {
    float x, y, z;
    float u, v;
    uint8_t r, g, b, a;
};

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
};

struct ImageRgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom
};

// A convex polygon round the part of an image that colours any pixel (its
// texels with some alpha, and the bilinear filter's texel round each), in
// texture coordinates (u right, v down the rows), its corners in order round
// it: a quad showing the whole image colours nothing outside it. No corners:
// the whole square.
struct ImageHull {
    Vec2 corners[8];
    int count = 0;
    Vec2 lo{0}, hi{1};  // the box round it
};

// The flat program discards a fragment whose alpha, the texel's times the
// vertex colour's, is under 0.004: it writes neither colour nor depth. In
// levels of 255, where the filter gives a texel alpha of at most A, a colour
// alpha C with A * C under this is discarded (0.004 * 255 * 255 = 260.1,
// less a little for rounding).
constexpr int kFlatDiscardProduct = 256;

class Gfx {
public:
    virtual ~Gfx() = default;
    // `label` names the resource in debug tools and logs.
    virtual TextureId createTexture(const ImageRgba& image, bool repeat, const std::string& label) = 0;
    virtual void updateTexture(TextureId id, const ImageRgba& image) = 0;
    virtual void destroyTexture(TextureId id) = 0;
    virtual MeshId createMesh(const MeshData& mesh, const std::string& label) = 0;
    virtual void destroyMesh(MeshId id) = 0;

    // How often a texture's pixels were replaced (by updateTexture).
    virtual uint32_t textureVersion(TextureId) const { return 0; }
    // True when a quad (four corners as DrawList::addQuad lays them out) shows
    // the texture's texels one to a pixel, every pixel centre on a texel
    // centre, in this frame's view: the backend may then sample it nearest.
    // Flat draws hold such quads only or none.
    virtual bool texelExact(TextureId, const Mat4& /*viewProj*/, const FlatVertex* /*quad*/) const { return false; }

    // The window is `windowWidthPx` x `windowHeightPx`; the game draws in `view`
    // (framebuffer pixels, origin bottom left); the window's pixels outside it
    // are bars in the background colour.
    virtual void beginFrame(int windowWidthPx, int windowHeightPx, const PixelRect& view) = 0;
    // Clears `region` (null: the whole window, the bars with the view) to the
    // background colour, with depth and stencil when asked; the draws that
    // follow stay inside it.
    virtual void clear(const PixelRect* region, bool depth) = 0;
    // Depth and stencil again, inside the current region.
    virtual void clearDepth() = 0;
    // For a frame drawn in part: paints `rects` (disjoint, inside the view) in
    // the background colour, and/or sets their depth to the far plane, in one
    // draw that ignores the current clip.
    virtual void fill(const std::vector<PixelRect>& rects, bool colour, bool depth) = 0;
    // The draws that follow stay inside `region` (framebuffer pixels), or
    // anywhere when it is null.
    virtual void clip(const PixelRect* region) = 0;
    // An opaque lit mesh: `mvp` to clip space, `model` to the lighting space.
    virtual void drawMesh(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color) = 0;
    // The same for `indexCount` of its indices from `firstIndex` on; a backend
    // that cannot draws the whole mesh.
    virtual void drawMeshPart(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color,
                              uint32_t /*firstIndex*/, uint32_t /*indexCount*/) {
        drawMesh(mesh, texture, mvp, model, color);
    }
    // The same for runs of its indices ({first, count} each, in order), in one
    // draw where the backend can.
    virtual void drawMeshRuns(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color,
                              const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
        for (auto [first, count] : runs) drawMeshPart(mesh, texture, mvp, model, color, first, count);
    }
    // While on, flat draws that test no depth set it to the far plane where
    // they colour, as a clear does: an opaque image, which discards nothing,
    // readies its pixels for the models drawn over it in the same pass.
    // False where the backend cannot (nothing changes then).
    virtual bool setFarDepthUnderFlats(bool /*on*/) { return false; }
    // Triangles of flat vertices; depthTest compares against what meshes wrote.
    virtual void drawFlat(TextureId texture, Blend blend, bool depthTest, const Mat4& viewProj,
                          const FlatVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) = 0;
    virtual void endFrame() = 0;
    // Waits for the GPU (for honest frame timings).
    virtual void finish() = 0;
    // The last frame's pixels inside the view, rows top to bottom; false when
    // nothing is drawn.
    virtual bool readPixels(ImageRgba& out) = 0;
    // A texture to keep a picture of the view in (`width` x `height` pixels,
    // the view's size; nearest sampling), and copying `rect` of the view
    // (framebuffer pixels, inside the view) into the same place of it: a frame
    // then draws the picture back over the view as a quad, one texel a pixel.
    // 0 where the backend keeps no pictures.
    virtual TextureId createViewPicture(int /*width*/, int /*height*/) { return 0; }
    virtual void keepViewPicture(TextureId, const PixelRect& /*rect*/) {}
    // The picture inside `rects` (framebuffer pixels, in the view) put back
    // as it is, colour only, without drawing: false where the backend cannot
    // (the caller draws it then).
    virtual bool blitViewPicture(TextureId, const std::vector<PixelRect>& /*rects*/) { return false; }
    // The same for the whole window, bars included.
    virtual bool readWindowPixels(ImageRgba& out) { return readPixels(out); }
    // Paints one pixel of the target (pixels, origin bottom left) behind the
    // draw list's back: a planted stale pixel for the redraw check to find.
    virtual void stain(int /*x*/, int /*y*/) {}
    virtual FrameStats frameStats() const = 0;
    virtual bool isNull() const = 0;
};

std::unique_ptr<Gfx> createGlesGfx();
std::unique_ptr<Gfx> createNullGfx();

}  // namespace eng
