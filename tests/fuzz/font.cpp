// Fonts (TrueType) and the labels drawn with them: a font loads or is refused
// with a reason; a label is drawn within the size limit or not at all.
#include "fuzz.h"

#include "engine/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto font = eng::Font::load(std::vector<uint8_t>(data, data + size), "fuzz.ttf", error);
    if (!font) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // What the game's labels show, at the sizes they ask for on small and large windows.
    static const char* const kTexts[] = {"00", "GAME OVER", "BEST 1234567", "Lap Tap !?%&"};
    static const float kSizes[] = {12, 40, 100, 300};
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        eng::ImageRgba img = font->render(kTexts[i], kSizes[i]);
        FUZZ_CHECK(img.width <= eng::kMaxImageSide && img.height <= eng::kMaxImageSide);
        FUZZ_CHECK(img.pixels.size() == size_t(img.width) * size_t(img.height) * 4);
    }
    return 0;
}
