#include "engine/assets.h"

#include "engine/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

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

bool decodePng(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        error = std::string("bad PNG: ") + img.message;
        return false;
    }
    if (img.width == 0 || img.height == 0 || img.width > 8192 || img.height > 8192) {
        png_image_free(&img);
        error = "PNG size out of range";
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    out.width = int(img.width);
    out.height = int(img.height);
    out.pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
        error = std::string("bad PNG data: ") + img.message;
        png_image_free(&img);
        out = {};
        return false;
    }
    return true;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

bool decodeJpeg(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.message[0] = 0;
    std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("bad JPEG: ") + err.message;
        out = {};
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width == 0 || cinfo.output_width > 8192 || cinfo.output_height > 8192) {
        jpeg_destroy_decompress(&cinfo);
        error = "JPEG size out of range";
        return false;
    }
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.pixels.assign(size_t(out.width) * out.height * 4, 255);
    row.resize(size_t(out.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rp = row.data();
        int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &rp, 1);
        uint8_t* dst = &out.pixels[size_t(y) * out.width * 4];
        for (int x = 0; x < out.width; ++x) {
            dst[x * 4] = row[x * 3];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

Assets::Assets() = default;
Assets::~Assets() { link_->gfx = nullptr; }

void Assets::setRoot(std::string root) {
    if (!root.empty() && root.back() != '/') root += '/';
    root_ = std::move(root);
}

std::string Assets::pathOf(const std::string& name) const { return root_ + name; }

bool Assets::readFile(const std::string& name, std::vector<uint8_t>& out, bool warn) {
    out.clear();
    // Asset names stay inside the asset root.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) {
        if (warn) logWarning("ASSET: \"%s\": not a valid asset name", name.c_str());
        return false;
    }
    std::ifstream in(pathOf(name), std::ios::binary);
    if (!in) {
        if (warn) logWarning("ASSET: %s: cannot open the file", pathOf(name).c_str());
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void Assets::setGfx(Gfx* gfx) {
    if (gfx == gfx_) return;
    link_->gfx = nullptr;
    releaseAll();
    gfx_ = gfx;
    link_ = std::make_shared<GpuLink>();
    link_->gfx = gfx;
}

ImageRgba Assets::checker(int size) {
    ImageRgba img;
    img.width = img.height = size;
    img.pixels.resize(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool on = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = &img.pixels[(size_t(y) * size + x) * 4];
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    return img;
}

bool Assets::decodeImage(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error) {
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSig, 8) == 0) return decodePng(bytes, out, error);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, out, error);
    error = bytes.empty() ? "empty file" : "neither PNG nor JPEG";
    return false;
}

bool Assets::encodePng(const ImageRgba& image, std::vector<uint8_t>& out) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = png_uint_32(image.width);
    pi.height = png_uint_32(image.height);
    pi.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&pi, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&pi, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) return false;
    out.resize(size);
    return true;
}

std::shared_ptr<Texture> Assets::makeTexture(const ImageRgba& image, const std::string& label, bool repeat) {
    auto t = std::make_shared<Texture>();
    t->width = image.width;
    t->height = image.height;
    t->name = label;
    t->opaque = !image.pixels.empty();
    for (size_t i = 3; i < image.pixels.size() && t->opaque; i += 4) t->opaque = image.pixels[i] == 255;
    if (gfx_ && image.width > 0) {
        t->id = gfx_->createTexture(image, repeat, label);
        t->owner = link_;
    }
    return t;
}

std::shared_ptr<Texture> Assets::texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    std::vector<uint8_t> bytes;
    ImageRgba img;
    std::string error;
    bool ok = false;
    if (readFile(name, bytes)) {
        ok = decodeImage(bytes, img, error);
        if (!ok) logWarning("IMAGE: %s: %s", pathOf(name).c_str(), error.c_str());
    }
    if (!ok) img = checker();
    // Model textures may tile; images of sprites are clamped by their quads anyway.
    auto t = makeTexture(img, name, true);
    t->placeholder = !ok;
    textures_[name] = t;
    return t;
}

std::shared_ptr<Mesh> Assets::mesh(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::vector<uint8_t> bytes;
    std::string error;
    if (readFile(name, bytes)) {
        if (decodeC3b(bytes.data(), bytes.size(), m->data, error)) {
            if (gfx_) {
                m->id = gfx_->createMesh(m->data, name);
                m->owner = link_;
            }
        } else {
            logWarning("MODEL: %s: %s", pathOf(name).c_str(), error.c_str());
        }
    }
    m->placeholder = m->data.empty();
    meshes_[name] = m;
    return m;
}

Font* Assets::font(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return it->second.get();
    std::vector<uint8_t> bytes;
    std::unique_ptr<Font> f;
    if (readFile(name, bytes)) {
        std::string error;
        f = Font::load(std::move(bytes), name, error);
        if (!f) logWarning("FONT: %s: %s", pathOf(name).c_str(), error.c_str());
    }
    Font* raw = f.get();
    fonts_[name] = std::move(f);
    return raw;
}

void Assets::releaseAll() {
    // Each texture and mesh lets go of its GPU side when its last holder does.
    textures_.clear();
    meshes_.clear();
    fonts_.clear();
}

// --- Font ---

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<Font> Font::load(std::vector<uint8_t> bytes, const std::string&, std::string& error) {
    FT_Library lib = freetype();
    if (!lib) {
        error = "FreeType could not start";
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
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

ImageRgba Font::render(const std::string& text, float pixelSize) const {
    ImageRgba img;
    auto face = static_cast<FT_Face>(face_);
    if (!face || text.empty() || pixelSize <= 0) return img;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(pixelSize)));
    int ascent = int(face->size->metrics.ascender >> 6);
    int descent = int(-(face->size->metrics.descender >> 6));
    int height = std::max(1, ascent + descent);
    // First pass: the pen's extent.
    long pen = 0;
    int minX = 0, maxX = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        int x0 = int(pen >> 6) + int(g->metrics.horiBearingX >> 6);
        int x1 = x0 + int((g->metrics.width + 63) >> 6);
        minX = std::min(minX, x0);
        maxX = std::max(maxX, std::max(x1, int((pen + g->advance.x) >> 6)));
        pen += g->advance.x;
    }
    int width = std::max(1, maxX - minX);
    img.width = width + 2;
    img.height = height + 2;
    img.pixels.assign(size_t(img.width) * img.height * 4, 0);
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
    pen = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int ox = 1 - minX + int(pen >> 6) + g->bitmap_left;
        int oy = 1 + ascent - g->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                int px = ox + int(x), py = oy + int(y);
                if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                uint8_t a = bm.buffer[y * bm.pitch + x];
                uint8_t& dst = img.pixels[(size_t(py) * img.width + px) * 4 + 3];
                dst = std::max(dst, a);
            }
        pen += g->advance.x;
    }
    return img;
}

}  // namespace eng
