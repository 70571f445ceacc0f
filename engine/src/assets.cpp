#include "engine/assets.h"

#include "engine/log.h"
#include "image_rows.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <filesystem>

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
    if (!imageSizeAllowed(img.width, img.height, "PNG", error)) {
        png_image_free(&img);
        return false;
    }
    // Deflate packs at most 1032 bytes into one, and a row takes at least one
    // filter byte and a bit a pixel: a few bytes cannot hold a huge image.
    const uint64_t leastRowBytes = 1 + (uint64_t(img.width) + 7) / 8;
    if (leastRowBytes * img.height > uint64_t(bytes.size()) * 1032) {
        png_image_free(&img);
        error = "PNG declares " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                " pixels, more than its " + std::to_string(bytes.size()) + " bytes can hold";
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

// libjpeg's messages come to us, not to the terminal: an error jumps back
// into decodeJpeg, and the first warning (damaged data, a file cut short)
// is kept, for libjpeg goes on past both and we refuse such a file.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    if (level >= 0) return;  // trace output
    if (e->mgr.num_warnings++ == 0) (*cinfo->err->format_message)(cinfo, e->warning);
}

// The pixels of `part` (cut to the image) of a decoded image; all of it
// without a part.
struct Window {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Window of(const Rect* part, int width, int height) {
        if (!part) return {0, 0, width, height};
        auto cut = [](float v, int size) { return std::clamp(int(std::lround(v)), 0, size); };
        Window w{cut(part->x, width), cut(part->y, height), cut(part->x + part->width, width),
                 cut(part->y + part->height, height)};
        if (w.x1 <= w.x0 || w.y1 <= w.y0) return {0, 0, 0, 0};
        return w;
    }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

void cutTo(ImageRgba& img, const Window& w) {
    if (w.x0 == 0 && w.y0 == 0 && w.x1 == img.width && w.y1 == img.height) return;
    ImageRgba cut;
    cut.width = w.width();
    cut.height = w.height();
    cut.pixels.resize(size_t(cut.width) * size_t(cut.height) * 4);
    for (int y = 0; y < cut.height; ++y)
        std::memcpy(&cut.pixels[size_t(y) * size_t(cut.width) * 4],
                    &img.pixels[(size_t(w.y0 + y) * size_t(img.width) + size_t(w.x0)) * 4], size_t(cut.width) * 4);
    img = std::move(cut);
}

// Reads the rows down to the part's last and keeps the part's pixels: the
// rest of the image is never held, and the rows below are not even read.
bool decodeJpeg(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error, const Rect* part) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.message[0] = 0;
    err.warning[0] = 0;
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
    // Before jpeg_start_decompress, which allocates for the whole image (a
    // progressive file buffers all of it, however few bytes it has).
    if (!imageSizeAllowed(cinfo.image_width, cinfo.image_height, "JPEG", error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const Window w = Window::of(part, int(cinfo.output_width), int(cinfo.output_height));
    out.width = w.width();
    out.height = w.height();
    out.pixels.assign(size_t(out.width) * out.height * 4, 255);
    row.resize(size_t(cinfo.output_width) * 3);
    while (int(cinfo.output_scanline) < w.y1) {
        JSAMPROW rp = row.data();
        int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &rp, 1);
        if (y < w.y0) continue;
        uint8_t* dst = &out.pixels[size_t(y - w.y0) * out.width * 4];
        for (int x = 0; x < out.width; ++x) {
            dst[x * 4] = row[(w.x0 + x) * 3];
            dst[x * 4 + 1] = row[(w.x0 + x) * 3 + 1];
            dst[x * 4 + 2] = row[(w.x0 + x) * 3 + 2];
        }
    }
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (out.width == 0) {
        error = "the part asked for lies outside the image";
        return false;
    }
    if (err.mgr.num_warnings > 0) {
        error = std::string("bad JPEG data: ") + err.warning;
        out = {};
        return false;
    }
    return true;
}

}  // namespace

bool imageSizeAllowed(uint64_t width, uint64_t height, const char* kind, std::string& error) {
    const std::string declared = std::string(kind) + " declares " + std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) {
        error = declared + " pixels";
        return false;
    }
    if (width > uint64_t(kMaxImageSide) || height > uint64_t(kMaxImageSide)) {
        error = declared + " pixels, beyond the " + std::to_string(kMaxImageSide) + " an image side may have";
        return false;
    }
    if (width * height > uint64_t(kMaxImagePixels)) {
        error = declared + " pixels, beyond the " + std::to_string(kMaxImagePixels >> 20) + " M an image may have";
        return false;
    }
    return true;
}

std::FILE* openAssetFile(const std::string& path, unsigned long& bytes, std::string& error) {
    // Nothing is opened that could block (a FIFO) or is larger than any asset.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return nullptr;
    }
    const auto size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, ec) : 0;
    if (!ec && size > kMaxAssetBytes) {
        error = "larger than the " + std::to_string(kMaxAssetBytes >> 20) + " MB an asset may be";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open the file";
        return nullptr;
    }
    bytes = ec ? 0 : (unsigned long)size;
    return file;
}

Assets::Assets() = default;
Assets::~Assets() {
    joinDecoder();
    link_->gfx = nullptr;
}

void Assets::setRoot(std::string root) {
    joinDecoder();
    decoded_.clear();
    later_.clear();
    keptForLater_.clear();
    if (!root.empty() && root.back() != '/') root += '/';
    root_ = std::move(root);
}

std::string Assets::pathOf(const std::string& name) const { return root_ + name; }

bool Assets::validName(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

bool Assets::readFile(const std::string& name, std::vector<uint8_t>& out, bool warn) {
    out.clear();
    if (!validName(name)) {
        if (warn) logWarning("ASSET: \"%s\": not a valid asset name", name.c_str());
        return false;
    }
    const std::string path = pathOf(name);
    unsigned long size = 0;
    std::string error;
    std::FILE* file = openAssetFile(path, size, error);
    if (!file) {
        if (warn) logWarning("ASSET: %s: %s", path.c_str(), error.c_str());
        return false;
    }
    // Read at its size: grown a byte at a time the vector doubles, and a 2.3 MB
    // sound would hold 4 MB for as long as it plays.
    out.resize(size);
    out.resize(std::fread(out.data(), 1, out.size(), file));
    // A file that grew since it was measured is read to its end all the same.
    uint8_t more[4096];
    for (size_t n; (n = std::fread(more, 1, sizeof more, file)) > 0;) out.insert(out.end(), more, more + n);
    std::fclose(file);
    out.shrink_to_fit();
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

bool Assets::decodeImage(const std::vector<uint8_t>& bytes, ImageRgba& out, std::string& error, const Rect* part) {
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSig, 8) == 0) {
        if (!decodePng(bytes, out, error)) return false;
        const Window w = Window::of(part, out.width, out.height);
        if (w.width() == 0) {
            error = "the part asked for lies outside the image";
            out = {};
            return false;
        }
        cutTo(out, w);
        return true;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, out, error, part);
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

namespace {

bool allOpaque(const ImageRgba& image) {
    bool opaque = !image.pixels.empty();
    for (size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    return opaque;
}

}  // namespace

std::shared_ptr<Texture> Assets::makeTexture(const ImageRgba& image, const std::string& label, bool repeat) {
    auto t = std::make_shared<Texture>();
    t->width = image.width;
    t->height = image.height;
    t->name = label;
    t->opaque = allOpaque(image);
    if (gfx_ && image.width > 0) {
        t->id = gfx_->createTexture(image, repeat, label);
        t->owner = link_;
    }
    return t;
}

void Assets::refillTexture(Texture& t, const ImageRgba& image) {
    if (t.id && t.owner && t.owner->gfx) t.owner->gfx->updateTexture(t.id, image);
    t.width = image.width;
    t.height = image.height;
    t.opaque = allOpaque(image);
}

void Assets::decodeAhead(std::vector<std::string> names) {
    joinDecoder();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::erase_if(names, [this](const std::string& n) { return textures_.count(n) || decoded_.count(n); });
    // Only the worker touches `decoded_` until it is joined; it reads quietly.
    // What fails stays an empty image, read again (and warned about) by texture().
    decoder_ = std::thread([this, names = std::move(names)] {
        for (const std::string& name : names) {
            std::vector<uint8_t> bytes;
            ImageRgba& img = decoded_[name];
            std::string error;
            if (!readFile(name, bytes, false) || !decodeImage(bytes, img, error)) img = {};
        }
    });
}

void Assets::decodeForLater(std::vector<std::string> names) {
    for (const std::string& name : names) {
        later_[name] = releases_;
        if (auto cached = textures_.find(name); cached != textures_.end()) keptForLater_[name] = cached->second;
    }
    decodeAhead(std::move(names));
}

Assets::DecodeCounts Assets::decodeCounts() {
    joinDecoder();
    DecodeCounts c = decodeCounts_;
    c.unused = int(std::count_if(decoded_.begin(), decoded_.end(), [this](auto& d) { return !later_.count(d.first); }));
    return c;
}

void Assets::joinDecoder() {
    if (decoder_.joinable()) decoder_.join();
}

std::shared_ptr<Texture> Assets::texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    ImageRgba img;
    bool ok = loadImage(name, img);
    // Model textures may tile; images of sprites are clamped by their quads anyway.
    auto t = imageTexture(img, name, true);
    t->placeholder = !ok;
    textures_[name] = t;
    return t;
}

std::shared_ptr<Texture> Assets::texturePart(const std::string& name, const Rect& part) {
    const std::string key = name + "@" + std::to_string(std::lround(part.x)) + "," + std::to_string(std::lround(part.y)) +
                            " " + std::to_string(std::lround(part.width)) + "x" + std::to_string(std::lround(part.height));
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    ImageRgba img;
    bool ok = loadImage(name, img, &part);
    // Clamped: a filter at its edge must not reach round to the far side.
    auto t = imageTexture(img, name, false);
    t->placeholder = !ok;
    textures_[key] = t;
    return t;
}

// A large image of one colour, only its alpha varying, goes to the GPU white:
// its colour is the texture's own, its alpha in half the bytes.
constexpr size_t kOneColourFrom = 256 * 256;

std::shared_ptr<Texture> Assets::imageTexture(ImageRgba& img, const std::string& name, bool repeat) {
    Vec3 colour{1.0f};
    const size_t n = img.pixels.size() / 4;
    bool one = n >= kOneColourFrom;
    for (size_t i = 1; i < n && one; ++i) one = std::memcmp(&img.pixels[i * 4], img.pixels.data(), 3) == 0;
    if (one) {
        colour = Vec3(img.pixels[0], img.pixels[1], img.pixels[2]) / 255.0f;
        for (size_t i = 0; i < n; ++i) std::memset(&img.pixels[i * 4], 255, 3);
    }
    auto t = makeTexture(img, name, repeat);
    t->colour = colour;
    return t;
}

// The pixels of an image file (or of a part of it), decoded ahead if they
// were, else here; the checker (and false) where the file cannot be read or
// decoded.
bool Assets::loadImage(const std::string& name, ImageRgba& img, const Rect* part) {
    joinDecoder();
    bool ok = false;
    if (auto ahead = decoded_.find(name); ahead != decoded_.end()) {
        img = std::move(ahead->second);
        decoded_.erase(ahead);
        ok = img.width > 0;
        if (ok && part) {
            const Window w = Window::of(part, img.width, img.height);
            ok = w.width() > 0;
            if (ok) cutTo(img, w);
        }
    }
    if (ok) {
        ++decodeCounts_.ahead;
    } else {
        std::vector<uint8_t> bytes;
        std::string error;
        ++decodeCounts_.onTheSpot;
        if (readFile(name, bytes)) {
            ok = decodeImage(bytes, img, error, part);
            if (!ok) logWarning("IMAGE: %s: %s", pathOf(name).c_str(), error.c_str());
        }
    }
    if (!ok) img = checker();
    return ok;
}

std::shared_ptr<Mesh> Assets::mesh(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::vector<uint8_t> bytes;
    std::string error;
    MeshData data;
    if (readFile(name, bytes)) {
        if (decodeC3b(bytes.data(), bytes.size(), data, error)) {
            std::copy(data.boundsMin, data.boundsMin + 3, m->boundsMin);
            std::copy(data.boundsMax, data.boundsMax + 3, m->boundsMax);
            if (gfx_) {
                m->id = gfx_->createMesh(data, name);
                m->owner = link_;
                m->parts = splitIntoParts(data);
            }
        } else {
            logWarning("MODEL: %s: %s", pathOf(name).c_str(), error.c_str());
        }
    }
    m->placeholder = data.empty();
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
        f = Font::load(std::move(bytes), pathOf(name), error);
        if (!f) logWarning("FONT: %s: %s", pathOf(name).c_str(), error.c_str());
    }
    Font* raw = f.get();
    fonts_[name] = std::move(f);
    return raw;
}

const ParticleDesc* Assets::particleDesc(const std::string& name) {
    auto it = particleDescs_.find(name);
    if (it != particleDescs_.end()) return it->second.get();
    std::unique_ptr<ParticleDesc> desc;
    std::vector<uint8_t> bytes;
    if (readFile(name, bytes)) {
        desc = std::make_unique<ParticleDesc>();
        std::string error;
        std::string_view xml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!parseParticleDesc(xml, *desc, error)) {
            logWarning("PARTICLES: %s: %s", pathOf(name).c_str(), error.c_str());
            desc.reset();
        }
    }
    const ParticleDesc* raw = desc.get();
    particleDescs_[name] = std::move(desc);
    return raw;
}

void Assets::releaseUnused(size_t minBytes) {
    // Images for later wait one screen change: the screen that asked may
    // have been built before it, while the one before still ran.
    std::vector<std::string> stale;
    for (const auto& [name, asked] : later_)
        if (asked < releases_) stale.push_back(name);
    if (!stale.empty()) joinDecoder();  // the worker is long done with them
    for (const std::string& name : stale) {
        later_.erase(name);
        decoded_.erase(name);
        keptForLater_.erase(name);
    }
    ++releases_;
    std::erase_if(textures_, [minBytes](const auto& t) {
        return t.second.use_count() == 1 && size_t(t.second->width) * size_t(t.second->height) * 4 >= minBytes;
    });
    std::erase_if(meshes_, [](const auto& m) { return m.second.use_count() == 1; });
}

void Assets::releaseAll() {
    // Images decoded ahead hold no GPU objects: they wait for their textures.
    joinDecoder();
    // Each texture and mesh lets go of its GPU side when its last holder does.
    keptForLater_.clear();
    textures_.clear();
    meshes_.clear();
    fonts_.clear();
    particleDescs_.clear();
}

// --- Font ---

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
    img.pixels.assign(size_t(img.width) * img.height * 4, 0);
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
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
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                int64_t px = ox + x, py = oy + y;
                if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                uint8_t a = bm.buffer[int64_t(y) * bm.pitch + x];
                uint8_t& dst = img.pixels[(size_t(py) * img.width + size_t(px)) * 4 + 3];
                dst = std::max(dst, a);
            }
        pen += g->advance.x;
    }
    return img;
}

}  // namespace eng
