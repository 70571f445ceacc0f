// TrueType text through FreeType: a face loaded from a font file's bytes,
// and one line of text rendered to a white image with its coverage as alpha.
#include "engine/assets.h"

#include "engine/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

FT_Library freetype() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

}  // namespace

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<Font> Font::load(std::vector<uint8_t> bytes, const std::string& name, std::string& error) {
    FT_Library lib = freetype();
    if (!lib) {
        error = "FreeType could not start";
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    f->name_ = name;
    f->bytes_ = std::move(bytes);
    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(lib, f->bytes_.data(), FT_Long(f->bytes_.size()), 0, &face);
    if (e != 0 || !face) {
        error = "not a font FreeType can read (error " + std::to_string(e) + ")";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        error = "not a scalable font";
        return nullptr;
    }
    f->face_ = face;
    return f;
}

namespace {

// The pixel extent of one line of text, measured before anything is drawn.
struct TextExtent {
    int64_t minX = 0, maxX = 0;
    int ascent = 0, descent = 0;
};

// One glyph's box in pixels, from its outline (or its embedded bitmap) as
// loaded: what the rasteriser will allocate for it. False past `most` a side.
bool glyphBox(FT_GlyphSlot g, int64_t most, int64_t& width, int64_t& height) {
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&g->outline, &box);
        width = (int64_t(box.xMax) - box.xMin) / 64 + 2;
        height = (int64_t(box.yMax) - box.yMin) / 64 + 2;
    } else {
        width = (int64_t(g->metrics.width) + 63) / 64;
        height = (int64_t(g->metrics.height) + 63) / 64;
    }
    return width >= 0 && height >= 0 && width <= most && height <= most;
}

}  // namespace

ImageRgba Font::render(const std::string& text, float pixelSize) const {
    ImageRgba img;
    auto face = static_cast<FT_Face>(face_);
    if (!face || text.empty() || !(pixelSize > 0)) return img;
    // Every size below comes from the file: bound each before it sizes anything.
    auto refuse = [&](const std::string& why) {
        if (!warned_) logWarning("FONT: %s: %s; its labels stay blank", name_.c_str(), why.c_str());
        warned_ = true;
        return ImageRgba{};
    };
    const std::string what = "the label \"" + text + "\" at " + std::to_string(std::lround(pixelSize)) + " px";
    if (pixelSize > kMaxImageSide || FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(pixelSize))) != 0)
        return refuse(what + " cannot be sized");
    // A real face never draws a line or a glyph many times the size asked
    // for: one that does has broken metrics, and its labels would cover the
    // screen in white blocks.
    const int64_t most = std::min<int64_t>(kMaxImageSide, kMaxLabelEms * int64_t(std::ceil(pixelSize)) + 4);
    const std::string beyond = std::to_string(most) + " pixels (" + std::to_string(kMaxLabelEms) + " times its size)";
    const int64_t ascent64 = face->size->metrics.ascender / 64;
    const int64_t descent64 = -(face->size->metrics.descender / 64);
    if (ascent64 < -most || descent64 < -most || ascent64 + descent64 > most)
        return refuse(what + " has a line height beyond " + beyond);
    TextExtent ext;
    ext.ascent = int(ascent64);
    ext.descent = int(descent64);
    // First pass: the pen's extent, and every glyph's box.
    int64_t pen = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        int64_t gw = 0, gh = 0;
        if (!glyphBox(g, most, gw, gh)) return refuse(what + " holds a glyph beyond " + beyond);
        int64_t x0 = pen / 64 + g->metrics.horiBearingX / 64;
        int64_t x1 = x0 + (int64_t(g->metrics.width) + 63) / 64;
        ext.minX = std::min(ext.minX, x0);
        ext.maxX = std::max({ext.maxX, x1, (pen + g->advance.x) / 64});
        pen += g->advance.x;
        if (std::abs(pen) / 64 > kMaxImageSide || ext.maxX - ext.minX > kMaxImageSide)
            return refuse(what + " is wider than " + std::to_string(kMaxImageSide) + " pixels");
    }
    const int64_t width = std::max<int64_t>(1, ext.maxX - ext.minX) + 2;
    const int64_t height = std::max<int64_t>(1, int64_t(ext.ascent) + ext.descent) + 2;
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return refuse(what + " would be " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
    img.width = int(width);
    img.height = int(height);
    // White, clear: the first pixel, then copies of what is filled, doubling.
    img.pixels.resize(size_t(img.width) * img.height * 4);
    static constexpr uint8_t kClearWhite[4] = {255, 255, 255, 0};
    std::memcpy(img.pixels.data(), kClearWhite, 4);
    for (size_t filled = 4; filled < img.pixels.size(); filled *= 2)
        std::memcpy(img.pixels.data() + filled, img.pixels.data(), std::min(filled, img.pixels.size() - filled));
    pen = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        int64_t gw = 0, gh = 0;
        // The same glyph loads the same way twice; the test is cheap insurance.
        if (!glyphBox(g, most, gw, gh) || FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) {
            pen += g->advance.x;
            continue;
        }
        const FT_Bitmap& bm = g->bitmap;
        const int64_t ox = 1 - ext.minX + pen / 64 + g->bitmap_left;
        const int64_t oy = 1 + int64_t(ext.ascent) - g->bitmap_top;
        // The glyph's rows and columns inside the image, then each pixel's coverage.
        const int64_t x0 = std::max<int64_t>(0, -ox), x1 = std::min<int64_t>(bm.width, img.width - ox);
        const int64_t y0 = std::max<int64_t>(0, -oy), y1 = std::min<int64_t>(bm.rows, img.height - oy);
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* src = bm.buffer + y * bm.pitch;
            uint8_t* dst = img.pixels.data() + (size_t(oy + y) * img.width + size_t(ox)) * 4 + 3;
            for (int64_t x = x0; x < x1; ++x) dst[x * 4] = std::max(dst[x * 4], src[x]);
        }
        pen += g->advance.x;
    }
    return img;
}

}  // namespace eng
