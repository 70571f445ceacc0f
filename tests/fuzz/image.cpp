// Images (PNG and JPEG, told apart by their bytes): decoded whole within the
// size limit, or refused with a reason.
#include "fuzz.h"

#include "engine/assets.h"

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
    return 0;
}
