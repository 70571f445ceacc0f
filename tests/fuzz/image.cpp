// Images (PNG and JPEG, told apart by their bytes): decoded whole within the
// size limit, or refused with a reason; a part of one decoded is the whole
// image's pixels cut to it.
#include "fuzz.h"

#include "engine/assets.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    eng::ImageRgba img;
    std::string error;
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
