// Images (PNG and JPEG, told apart by their bytes): decoded whole within the
// size limit, or refused with a reason; a part of one decoded is the whole
// image's pixels cut to it. Small images only, that a run reaches millions of
// inputs (see kPixelBudget).
#include "fuzz.h"

#include "engine/assets.h"

#include <algorithm>
#include <cstring>

namespace {

// Decoding is the work of an input: a valid image of a million pixels takes
// milliseconds, twice over here. One within the loader's limits but over this
// many pixels is left out, so that the run spends its time on the header and
// chunk logic that differs from input to input; one over the limits still goes
// in, as its refusal is cheap and is what matters.
constexpr uint64_t kPixelBudget = 256 * 256;

uint32_t be(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// The width and height a PNG's IHDR or a JPEG's frame header declares; 0 x 0
// when there is none to be found.
struct Declared {
    uint64_t width = 0, height = 0;
};
Declared declaredSize(const uint8_t* d, size_t n) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 24 && std::memcmp(d, kPng, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0)
        return {be(d + 16, 4), be(d + 20, 4)};
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
    for (size_t i = 2; i + 9 <= n;) {
        if (d[i] != 0xFF) return {};
        const uint8_t m = d[i + 1];
        if (m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // fill, or no length
            i += m == 0xFF ? 1 : 2;
            continue;
        }
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) return {be(d + i + 7, 2), be(d + i + 5, 2)};
        i += 2 + be(d + i + 2, 2);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Declared d = declaredSize(data, size);
    const bool withinLimits = d.width <= uint64_t(eng::kMaxImageSide) && d.height <= uint64_t(eng::kMaxImageSide) &&
                              d.width * d.height <= uint64_t(eng::kMaxImagePixels);
    std::vector<uint8_t> bytes(data, data + size);
    eng::ImageRgba img;
    std::string error;
    if (withinLimits && d.width * d.height > kPixelBudget) {
        // A large image: only its top rows, as a part, which its reader stops after.
        const float rows = float(std::max<uint64_t>(1, kPixelBudget / std::max<uint64_t>(1, d.width)));
        const eng::Rect top{0, 0, float(d.width), rows};
        if (eng::Assets::decodeImage(bytes, img, error, &top)) {
            FUZZ_CHECK(img.width > 0 && img.height > 0 && img.height <= int(rows));
            FUZZ_CHECK(img.pixels.size() == size_t(img.width) * size_t(img.height) * 4);
        } else {
            FUZZ_CHECK(!error.empty());
        }
        return 0;
    }
    if (!eng::Assets::decodeImage(bytes, img, error)) {
        FUZZ_CHECK(!error.empty() && img.pixels.empty());
        return 0;
    }
    FUZZ_CHECK(img.width > 0 && img.height > 0);
    FUZZ_CHECK(img.width <= eng::kMaxImageSide && img.height <= eng::kMaxImageSide);
    FUZZ_CHECK(img.pixels.size() == size_t(img.width) * size_t(img.height) * 4);

    const int x0 = img.width / 3, y0 = img.height / 3, w = (img.width + 1) / 2, h = (img.height + 1) / 2;
    const eng::Rect rect{float(x0), float(y0), float(w), float(h)};
    eng::ImageRgba part;
    FUZZ_CHECK(eng::Assets::decodeImage(bytes, part, error, &rect));
    const int pw = std::min(w, img.width - x0), ph = std::min(h, img.height - y0);
    FUZZ_CHECK(part.width == pw && part.height == ph);
    for (int y = 0; y < ph; ++y)
        FUZZ_CHECK(std::memcmp(&part.pixels[size_t(y) * size_t(pw) * 4],
                               &img.pixels[(size_t(y0 + y) * size_t(img.width) + size_t(x0)) * 4], size_t(pw) * 4) == 0);
    return 0;
}
