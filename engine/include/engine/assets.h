// Assets, loaded by name from one asset root ("res/...", "fonts/...", and the
// splash's files at the top) and cached for the life of the process.
//
// A missing or malformed file never stops anything: it is reported once, in one
// warning line naming the file and the fault, and stands in as a placeholder —
// a magenta and black checker image, an empty model (draws nothing), a font
// that draws no text — so a screen still builds.
#pragma once

#include "engine/c3b.h"
#include "engine/draw_list.h"
#include "engine/gfx.h"
#include "engine/plist.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace eng {

// The GPU that textures and meshes were made on; it goes null when that GPU
// goes away, so nothing outliving it tries to free objects on it.
struct GpuLink {
    Gfx* gfx = nullptr;
};

// A texture on the GPU; it is released there when the last holder lets go.
struct Texture {
    TextureId id = 0;
    int width = 0, height = 0;  // pixels
    std::string name;
    bool placeholder = false;
    bool opaque = false;  // every pixel's alpha is full
    // How far from its centre the image colours any pixel at all (its texels
    // with some alpha, and the filter's texel round each): every such pixel
    // lies inside the ellipse inscribed in the image, scaled by this. About
    // 1 for a round puff or an oval ring, 1.41 or more where the corners show.
    float reach = 2.0f;
    // Where a quad showing all of it colours any pixel: it is drawn as the
    // box round this, or as this when large (fewer pixels to fill than the
    // square, the same picture). None where it would save little.
    ImageHull hull;
    // The same for a draw whose colour has little alpha (a particle fading
    // out): texels of alpha `above` or less (of 255) times that alpha fall
    // under the flat program's cut-off (kFlatDiscardProduct), and the quad
    // colours nothing outside the hull of the others. By rising level, each
    // tighter than the last; only for small images (a particle's).
    struct Faded {
        int above;
        float reach;
        ImageHull hull;
    };
    std::vector<Faded> faded;
    int mostAlpha = 255;  // of its texels
    // The reach and hull of a quad of it drawn in colour alpha `alpha` (of
    // 255, as the draw list rounds it); false when it colours no pixel.
    bool extentAt(int alpha, float& reach, const ImageHull*& hull) const;
    // The colour every texel of a large image of one colour shares (a
    // shadow): the GPU holds it white, its alpha alone, and whatever draws it
    // multiplies its own colour by this one (`tinted`).
    Vec3 colour{1.0f};
    Vec4 tinted(Vec4 c) const { return {c.r * colour.r, c.g * colour.g, c.b * colour.b, c.a}; }
    std::shared_ptr<GpuLink> owner;
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture() {
        if (owner && owner->gfx && id) owner->gfx->destroyTexture(id);
    }
};

struct Mesh {
    MeshId id = 0;
    // The box its vertices lie in (model space); the vertices themselves live
    // only on the GPU once uploaded, their distinct positions here too.
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    std::vector<MeshPart> parts;  // runs of its triangles, for drawing in part
    std::vector<Vec3> positions;  // its vertices' distinct positions, for its box on screen
    std::string name;
    bool placeholder = false;
    std::shared_ptr<GpuLink> owner;
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() {
        if (owner && owner->gfx && id) owner->gfx->destroyMesh(id);
    }
};

class Font;

// What a file may declare before anything is allocated for it: an image (or a
// label) wider or taller than this, or with more pixels in all, is refused.
inline constexpr int kMaxImageSide = 8192;            // pixels
inline constexpr long kMaxImagePixels = 4096L * 4096;  // 64 MB as RGBA
// A label's line, or any one of its glyphs, more than this many times its em
// size means the font's metrics are broken: the label is refused.
inline constexpr int kMaxLabelEms = 4;
// No asset file is read past this size, nor one that is not a regular file.
inline constexpr unsigned long kMaxAssetBytes = 64UL << 20;

class Assets {
public:
    Assets();
    ~Assets();

    void setRoot(std::string root);  // a folder; a trailing '/' is optional
    const std::string& root() const { return root_; }
    std::string pathOf(const std::string& name) const;
    // Asset names stay inside the asset root: none is empty or absolute, or holds "..".
    static bool validName(const std::string& name);
    // Reads a whole file; false (and one warning) if it cannot be read, is not
    // a regular file (a FIFO would block) or is larger than kMaxAssetBytes.
    bool readFile(const std::string& name, std::vector<uint8_t>& out, bool warn = true);

    // The GPU side. Setting another (or none) drops the cache; what is still
    // held elsewhere stops freeing itself on the old one.
    void setGfx(Gfx* gfx);
    Gfx* gfx() const { return gfx_; }

    std::shared_ptr<Texture> texture(const std::string& name);
    // Only a rectangle of an image (pixels, rows from the top), for a screen
    // that never shows the rest: the rest never reaches the GPU. Cached apart
    // from the whole image, named after the file. A rectangle reaching past
    // the image is cut to it; a placeholder comes whole. With `shadeOpacity`,
    // the part as it shows under black at that opacity (each colour times
    // (255 - opacity) / 255, rounded, as the blend gives it): for a screen
    // that always shows it shaded, the shade baked in rather than drawn.
    std::shared_ptr<Texture> texturePart(const std::string& name, const Rect& part, uint8_t shadeOpacity = 0);
    // Reads and decodes these images on a worker thread while the caller goes
    // on (the first screen's images, while the GL context is created);
    // texture() waits for the worker before its first use of the cache. A file
    // the worker cannot read or decode is left to texture(), which warns as
    // always. The worker is joined before the root changes and on release.
    void decodeAhead(std::vector<std::string> names);
    // The same for images a screen shows later on (the splash's pixel logo,
    // 1.8 s in; a race's panels): decoded while its first frames play, instead
    // of in the frame that shows them, or, if cached already (a race again),
    // kept in the cache for it. They are not counted below while they wait.
    // What no texture has taken by the second releaseUnused() after is let go.
    void decodeForLater(std::vector<std::string> names);
    struct DecodeCounts {
        int ahead = 0;      // textures made from images decoded ahead
        int onTheSpot = 0;  // textures whose image texture() read and decoded itself
        int unused = 0;     // images listed ahead (not for later) that no texture has taken yet
    };
    DecodeCounts decodeCounts();  // waits for the worker
    std::shared_ptr<Mesh> mesh(const std::string& name);
    Font* font(const std::string& name);
    // A particle emitter's description; null (after one warning) if the file is
    // missing or bad. Emitters are made often: the file is read once.
    const ParticleDesc* particleDesc(const std::string& name);
    // A texture made from pixels in memory (labels, atlases); not cached.
    std::shared_ptr<Texture> makeTexture(const ImageRgba& image, const std::string& label, bool repeat = false);
    // New pixels, of any size, for a texture makeTexture made.
    void refillTexture(Texture& texture, const ImageRgba& image);

    // Decodes PNG or JPEG bytes (by their content, not the file name). The
    // declared size is checked against the limits above (and, for a PNG,
    // against what its bytes can hold) before decoding; a file the decoder
    // finds damaged or cut short is refused, with its decoder's message.
    // With a `part` (pixels, rows from the top, cut to the image) only those
    // pixels are kept, and a JPEG is read no further than their last row.
    static bool decodeImage(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error,
                            const Rect* part = nullptr);
    // Keeps only `part` of an image (cut to it); false where none of it is inside.
    static bool cutImage(ImageRgba& image, const Rect& part);
    static bool encodePng(const ImageRgba& image, std::vector<uint8_t>& out);
    static ImageRgba checker(int size = 64);

    void releaseAll();
    // Drops the textures of at least `minBytes` (as RGBA) and the models that
    // nothing but the cache holds (a screen that went away was their last
    // user), and the images for later asked for before the last release; the
    // next use loads them again.
    void releaseUnused(size_t minBytes = 0);

private:
    void joinDecoder();
    bool loadImage(const std::string& name, ImageRgba& img, const Rect* part = nullptr);
    std::shared_ptr<Texture> cachedImage(const std::string& key, const std::string& name, const Rect* part,
                                         bool repeat, uint8_t shadeOpacity = 0);

    std::string root_;
    std::thread decoder_;
    std::map<std::string, ImageRgba> decoded_;  // written by the worker until it is joined
    // Names asked for later, and the release count when they were.
    std::map<std::string, int> later_;
    std::map<std::string, std::shared_ptr<Texture>> keptForLater_;  // cached when asked for
    int releases_ = 0;
    DecodeCounts decodeCounts_;
    Gfx* gfx_ = nullptr;
    std::shared_ptr<GpuLink> link_ = std::make_shared<GpuLink>();
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, std::shared_ptr<Mesh>> meshes_;
    std::map<std::string, std::unique_ptr<Font>> fonts_;
    std::map<std::string, std::unique_ptr<ParticleDesc>> particleDescs_;
};

// A TrueType face, rendering one line of text to an alpha image.
class Font {
public:
    ~Font();
    // `name` is what warnings call the file.
    static std::unique_ptr<Font> load(std::vector<uint8_t> bytes, const std::string& name, std::string& error);
    // White text on transparent; `pixelSize` is the em size. Empty text gives an
    // empty image, and so does a label the font's metrics would make larger
    // than the image limits, or with a line or a glyph beyond kMaxLabelEms
    // times its size: the first such label of a font is warned about.
    ImageRgba render(const std::string& text, float pixelSize) const;
    bool valid() const { return face_ != nullptr; }

private:
    Font() = default;
    std::string name_;
    std::vector<uint8_t> bytes_;
    void* face_ = nullptr;  // FT_Face
    mutable bool warned_ = false;
};

}  // namespace eng
