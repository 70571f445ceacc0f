#include "image_rows.h"

#include "engine/assets.h"
#include "engine/log.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace eng {

namespace {

// libpng's row reader. Its errors jump back into the call that met them (each
// call sets its own jump point and holds nothing that needs destroying past
// it); its messages are kept for our one warning, never printed.
class PngRows final : public ImageRows {
public:
    explicit PngRows(std::FILE* file) : file_(file) {}
    ~PngRows() override {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        std::fclose(file_);
    }

    // Reads the header; `interlaced` tells the caller to decode it whole.
    bool begin(bool& interlaced, std::string& error) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, fail, ignore);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            error = "out of memory";
            return false;
        }
        if (setjmp(png_jmpbuf(png_))) {
            error = std::string("bad PNG: ") + message_;
            return false;
        }
        png_init_io(png_, file_);
        png_read_info(png_, info_);
        const png_uint_32 w = png_get_image_width(png_, info_), h = png_get_image_height(png_, info_);
        if (!imageSizeAllowed(w, h, "PNG", error)) return false;
        interlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
        // Whatever the file holds comes out as 8-bit RGBA.
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != size_t(w) * 4) {
            error = "bad PNG: rows of an unexpected size";
            return false;
        }
        width_ = int(w);
        height_ = int(h);
        return true;
    }

    bool next(uint8_t* rgba, std::string& error) override {
        if (setjmp(png_jmpbuf(png_))) {
            error = std::string("bad PNG data: ") + message_;
            return false;
        }
        png_read_row(png_, rgba, nullptr);
        return true;
    }

private:
    static void fail(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngRows*>(png_get_error_ptr(png));
        std::snprintf(self->message_, sizeof self->message_, "%s", message);
        png_longjmp(png, 1);
    }
    static void ignore(png_structp, png_const_charp) {}

    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    char message_[256] = "";
};

uint32_t bigEndian(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// Walks a PNG's chunks from its signature to IEND, checking each critical
// chunk's checksum (libpng drops a damaged ancillary one itself), and leaves
// the file where it began. A few milliseconds for a megabyte.
bool chunksIntact(std::FILE* file, std::string& error) {
    std::vector<uint8_t> data(64 * 1024);
    bool ok = std::fseek(file, 8, SEEK_SET) == 0;
    for (bool end = false; ok && !end;) {
        uint8_t head[8], tail[4];
        if (std::fread(head, 1, sizeof head, file) != sizeof head) break;
        const uint32_t length = bigEndian(head);
        if (length > 0x7FFFFFFFu) break;
        uLong crc = crc32(0, head + 4, 4);
        for (uint32_t left = length; ok && left > 0;) {
            const size_t n = std::min<size_t>(left, data.size());
            ok = std::fread(data.data(), 1, n, file) == n;
            crc = crc32(crc, data.data(), uInt(n));
            left -= uint32_t(n);
        }
        if (!ok || std::fread(tail, 1, sizeof tail, file) != sizeof tail) break;
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (!(head[4] & 0x20) && bigEndian(tail) != crc) {
            error = "bad PNG: chunk \"" + printable(type, 8) + "\" is damaged (its checksum does not match)";
            return false;
        }
        end = type == "IEND";
        if (end) {
            std::rewind(file);
            return true;
        }
    }
    error = "bad PNG: the file ends before its last chunk";
    return false;
}

// An image decoded whole, handed out a row at a time.
class WholeRows final : public ImageRows {
public:
    explicit WholeRows(ImageRgba image) : image_(std::move(image)) {
        width_ = image_.width;
        height_ = image_.height;
    }
    bool next(uint8_t* rgba, std::string& error) override {
        if (row_ >= height_) {
            error = "no rows left";
            return false;
        }
        const size_t bytes = size_t(width_) * 4;
        std::memcpy(rgba, &image_.pixels[size_t(row_++) * bytes], bytes);
        return true;
    }

private:
    ImageRgba image_;
    int row_ = 0;
};

}  // namespace

std::unique_ptr<ImageRows> ImageRows::open(const std::string& path, std::string& error) {
    unsigned long bytes = 0;
    std::FILE* file = openAssetFile(path, bytes, error);
    if (!file) return nullptr;
    uint8_t sig[8] = {};
    const bool png = std::fread(sig, 1, sizeof sig, file) == sizeof sig && png_sig_cmp(sig, 0, sizeof sig) == 0;
    std::rewind(file);
    if (png) {
        if (!chunksIntact(file, error)) {
            std::fclose(file);
            return nullptr;
        }
        auto rows = std::make_unique<PngRows>(file);
        bool interlaced = false;
        if (!rows->begin(interlaced, error)) return nullptr;
        if (!interlaced) return rows;
        file = openAssetFile(path, bytes, error);
        if (!file) return nullptr;
    }
    // The rows of an interlaced PNG come complete only in its last pass.
    std::vector<uint8_t> data(bytes);
    data.resize(std::fread(data.data(), 1, data.size(), file));
    std::fclose(file);
    ImageRgba image;
    if (!Assets::decodeImage(data, image, error)) return nullptr;
    return std::make_unique<WholeRows>(std::move(image));
}

}  // namespace eng
