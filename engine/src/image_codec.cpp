// Images in and out: PNG and JPEG decoded (whole, or a part of one), PNG
// written, and the checker that stands in for an image that cannot be read.
#include "engine/assets.h"

#include "image_rows.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace eng {

namespace {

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
        if (part && !cutImage(out, *part)) {
            error = "the part asked for lies outside the image";
            out = {};
            return false;
        }
        return true;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, out, error, part);
    error = bytes.empty() ? "empty file" : "neither PNG nor JPEG";
    return false;
}

bool Assets::cutImage(ImageRgba& image, const Rect& part) {
    const Window w = Window::of(&part, image.width, image.height);
    if (w.width() == 0) return false;
    cutTo(image, w);
    return true;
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

}  // namespace eng
