#include "engine/assets.h"

#include "engine/log.h"
#include "image_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace eng {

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
    // Emitters' descriptions hold nothing of the GPU: one read, and one
    // warning for a bad one, however often it changes (a race reads them
    // before its GL context is made).
    auto descs = std::move(particleDescs_);
    releaseAll();
    particleDescs_ = std::move(descs);
    gfx_ = gfx;
    link_ = std::make_shared<GpuLink>();
    link_->gfx = gfx;
}


namespace {

bool allOpaque(const ImageRgba& image) {
    bool opaque = !image.pixels.empty();
    for (size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    return opaque;
}

// The farthest a texel with alpha above `above` reaches from the centre, the
// bilinear filter's texel round it included, in half widths and half heights.
float reachOf(const ImageRgba& image, int above = 0) {
    if (image.width <= 0 || image.height <= 0 || size_t(image.width) * size_t(image.height) > 512 * 512) return 2.0f;
    const float hw = float(image.width) / 2, hh = float(image.height) / 2;
    float far2 = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3] <= above) continue;
            // The texel's centre, one texel further out on both axes.
            const float dx = (std::fabs(float(x) + 0.5f - hw) + 1) / hw, dy = (std::fabs(float(y) + 0.5f - hh) + 1) / hh;
            far2 = std::max(far2, dx * dx + dy * dy);
        }
    return std::sqrt(far2);
}

// The octagon round what the image colours: its edges the least and the
// most of x, y, x + y and x - y over the squares the bilinear filter reads
// a texel with alpha above `above` in (a texel each way round its centre), a
// little wider for the sampler's rounding. Outside it the filter gives alpha
// `above` at most: a weighted mean of texels none of which has more. An
// image with such alpha on its border gets none (a repeating texture's
// filter reads round to the far side there), as does one whose hull's box
// leaves hardly any of the square out.
ImageHull hullOf(const ImageRgba& image, int above = 0) {
    ImageHull hull;
    const int w = image.width, h = image.height;
    if (w <= 2 || h <= 2 || size_t(w) * size_t(h) > 512 * 512) return hull;
    int x0 = w, x1 = -1, y0 = h, y1 = -1, s0 = w + h, s1 = -1, d0 = w, d1 = -h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (image.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] <= above) continue;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return hull;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            s0 = std::min(s0, x + y), s1 = std::max(s1, x + y), d0 = std::min(d0, x - y), d1 = std::max(d1, x - y);
        }
    if (x1 < 0) return hull;
    // In texels from the top left corner: the texel (x, y) spans x..x+1, the
    // filter reads it for samples within one texel of its centre.
    constexpr float kSlack = 1.0f / 32;
    const float left = float(x0) - 0.5f - kSlack, right = float(x1) + 1.5f + kSlack;
    const float top = float(y0) - 0.5f - kSlack, bottom = float(y1) + 1.5f + kSlack;
    const float sumLo = float(s0) - 1 - 2 * kSlack, sumHi = float(s1) + 3 + 2 * kSlack;
    const float diffLo = float(d0) - 2 - 2 * kSlack, diffHi = float(d1) + 2 + 2 * kSlack;
    // The box, cut by the four diagonals in turn: a convex polygon of at most eight corners.
    std::vector<Vec2> poly = {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, next;
    auto cut = [&](Vec2 n, float limit) {  // keeps dot(n, p) <= limit
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            const float da = glm::dot(n, a) - limit, db = glm::dot(n, b) - limit;
            if (da <= 0) next.push_back(a);
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) next.push_back(a + (b - a) * (da / (da - db)));
        }
        poly.swap(next);
    };
    cut({-1, -1}, -sumLo);
    cut({1, 1}, sumHi);
    cut({-1, 1}, -diffLo);
    cut({1, -1}, diffHi);
    if (poly.size() < 3 || poly.size() > 8 || (right - left) * (bottom - top) > 0.95f * float(w) * float(h))
        return hull;
    for (const Vec2& p : poly) {
        // Corners a hair apart (a diagonal through a box corner) are one.
        const Vec2 uv(p.x / float(w), p.y / float(h));
        if (hull.count > 0 && glm::distance(uv, hull.corners[hull.count - 1]) < 1e-5f) continue;
        hull.corners[hull.count++] = uv;
    }
    if (hull.count > 1 && glm::distance(hull.corners[0], hull.corners[hull.count - 1]) < 1e-5f) --hull.count;
    hull.lo = {left / float(w), top / float(h)};
    hull.hi = {right / float(w), bottom / float(h)};
    return hull;
}

// The reach and hull at rising alpha levels, for a small image with a hull
// (a particle's): each level kept where its box is smaller than the last.
std::vector<Texture::Faded> fadedOf(const ImageRgba& image, const ImageHull& hull) {
    std::vector<Texture::Faded> out;
    if (hull.count < 3 || size_t(image.width) * size_t(image.height) > 128 * 128) return out;
    const ImageHull* last = &hull;
    for (int above : {1, 2, 3, 4, 6, 8, 11, 16, 23, 32, 45, 64, 90, 128}) {
        ImageHull h = hullOf(image, above);
        if (h.count < 3) break;  // nothing above it, or too little left out
        if ((h.hi.x - h.lo.x) * (h.hi.y - h.lo.y) >= (last->hi.x - last->lo.x) * (last->hi.y - last->lo.y)) continue;
        out.push_back({above, reachOf(image, above), h});
        last = &out.back().hull;
    }
    return out;
}

int mostAlpha(const ImageRgba& image) {
    int most = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4) most = std::max(most, int(image.pixels[i]));
    return most;
}

void measure(Texture& t, const ImageRgba& image) {
    t.opaque = allOpaque(image);
    t.reach = t.opaque ? 2.0f : reachOf(image);
    t.hull = t.opaque ? ImageHull{} : hullOf(image);
    t.mostAlpha = mostAlpha(image);
    t.faded = fadedOf(image, t.hull);
}

}  // namespace

bool Texture::extentAt(int alpha, float& reachOut, const ImageHull*& hullOut) const {
    reachOut = reach;
    hullOut = &hull;
    // Where the filter gives at most `above`, every sample is discarded.
    auto discarded = [&](int above) { return above * alpha < kFlatDiscardProduct; };
    if (discarded(mostAlpha)) return false;
    for (const Faded& f : faded) {
        if (!discarded(f.above)) break;
        reachOut = f.reach;
        hullOut = &f.hull;
    }
    return true;
}

std::shared_ptr<Texture> Assets::makeTexture(const ImageRgba& image, const std::string& label, bool repeat) {
    auto t = std::make_shared<Texture>();
    t->width = image.width;
    t->height = image.height;
    t->name = label;
    measure(*t, image);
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
    measure(t, image);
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
    // Model textures may tile; images of sprites are clamped by their quads anyway.
    return cachedImage(name, name, nullptr, true);
}

std::shared_ptr<Texture> Assets::texturePart(const std::string& name, const Rect& part, uint8_t shadeOpacity) {
    std::string key = name + "@" + std::to_string(std::lround(part.x)) + "," + std::to_string(std::lround(part.y)) +
                      " " + std::to_string(std::lround(part.width)) + "x" + std::to_string(std::lround(part.height));
    if (shadeOpacity > 0) key += " shaded " + std::to_string(shadeOpacity);
    // Clamped: a filter at its edge must not reach round to the far side.
    return cachedImage(key, name, &part, false, shadeOpacity);
}

// A large image of one colour, only its alpha varying, goes to the GPU white:
// its colour is the texture's own, its alpha in half the bytes.
constexpr size_t kOneColourFrom = 256 * 256;

// The texture cached under `key`, made from the file's image (or a part of
// it) the first time it is asked for.
std::shared_ptr<Texture> Assets::cachedImage(const std::string& key, const std::string& name, const Rect* part,
                                            bool repeat, uint8_t shadeOpacity) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    ImageRgba img;
    const bool ok = loadImage(name, img, part);
    if (shadeOpacity > 0 && ok) {
        const unsigned keep = 255u - shadeOpacity;
        for (size_t i = 0; i < img.pixels.size(); i += 4)
            for (size_t c = 0; c < 3; ++c) img.pixels[i + c] = uint8_t((img.pixels[i + c] * keep + 127) / 255);
    }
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
    t->placeholder = !ok;
    textures_[key] = t;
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
        if (ok && part) ok = cutImage(img, *part);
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
                m->positions = distinctPositions(data);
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

}  // namespace eng
