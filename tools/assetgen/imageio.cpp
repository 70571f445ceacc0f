/*
 * Turns pictures into finished file bytes and puts those bytes on disk under an output root. An
 * Image is a flat array of 8-bit RGBA with straight alpha, top row first, which the drawing calls
 * change in place. The two encoders read it and return a whole file in memory, which
 * AssetOut::write can then store. Rng stands apart as a small repeatable number source.
 */
#include "gen.h"

#include <png.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gen {

// Leaves a file alone when it already holds the same bytes, so a repeat run does not touch its
// time stamp. The path joins written_ in that case too.
void AssetOut::write(const std::string& relPath, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    fs::path path = fs::path(root_) / relPath;
    fs::create_directories(path.parent_path());
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) {
                written_.push_back(relPath);
                return;
            }
        }
    }
    // The reader is closed by the end of its block before this truncates the same path.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
    written_.push_back(relPath);
}

void AssetOut::write(const std::string& relPath, const std::string& text) {
    write(relPath, std::vector<uint8_t>(text.begin(), text.end()));
}

Image::Image(int width, int height, Rgba fill) : w(width), h(height), px(size_t(width) * height * 4) {
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = fill.r;
        px[i + 1] = fill.g;
        px[i + 2] = fill.b;
        px[i + 3] = fill.a;
    }
}

Rgba Image::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Source-over on straight alpha. At half coverage an opaque 200 over an opaque 100 gives 150. Over
// an empty pixel it stays 200 with alpha 128, because dividing by oa takes the weight out again.
void Image::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0) return;
    if (coverage > 1) coverage = 1;
    uint8_t* p = &px[(size_t(y) * w + x) * 4];
    float sa = c.a / 255.0f * coverage;
    float da = p[3] / 255.0f;
    float oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    auto mix = [&](uint8_t s, uint8_t d) { return uint8_t((s * sa + d * da * (1 - sa)) / oa + 0.5f); };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = uint8_t(oa * 255 + 0.5f);
}

std::vector<uint8_t> encodePng(const Image& img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = png_uint_32(img.w);
    pi.height = png_uint_32(img.h);
    pi.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only reports the size needed; the second call fills the buffer and
    // sets size to what it used.
    if (!png_image_write_to_memory(&pi, nullptr, &size, 0, img.px.data(), 0, nullptr))
        throw std::runtime_error("png sizing failed");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&pi, out.data(), &size, 0, img.px.data(), 0, nullptr))
        throw std::runtime_error("png encoding failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> encodeJpeg(const Image& img, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // Starting from null makes libjpeg allocate the buffer, so it has to be freed here after the
    // copy.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = JDIMENSION(img.w);
    cinfo.image_height = JDIMENSION(img.h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Must follow jpeg_set_defaults, which resets the quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(img.w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = &img.px[size_t(cinfo.next_scanline) * img.w * 4];
        // Alpha is dropped, not blended, so a transparent pixel shows its stored colour.
        for (int x = 0; x < img.w; ++x) {
            row[x * 3] = src[x * 4];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

// Xorshift: a state of zero would stay zero for good.
uint64_t Rng::next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
}

// A float holds 24 bits exactly, so the result stays below 1.
float Rng::uniform() { return float(next() >> 40) / float(1ull << 24); }

}  // namespace gen
